-- The name entry, opened with DoModal by the main menu's Play when there is
-- no profile yet and by the profile choice ("newplayer", "editname"). With
-- gEnterNameRename set it renames the current profile, otherwise it makes
-- a new profile under the typed name and selects it. A name another
-- profile has is refused with a note. The field keeps only what its font
-- draws, and "enterok" is offered only while what it keeps has a letter or
-- a digit (the name window sees to it; a button out of sight is no default
-- either), so no player gets a blank name. The dialog answers true when a
-- name was taken, false when it was cancelled.
MakeDialog {
  name = "entername",
  Bitmap { name = "backdrop", x = 0, y = 0, image = "images/background" },
  EnterNameWindow { name = "EnterNameWindow", x = 0, y = 0, w = kMax, h = kMax,
    Text { name = "title", x = kCenter, y = 60, w = 700, h = 60, label = "entername_title",
           font = { "__DEFAULT", 36, Color(120, 36, 60) } },
    Bitmap { name = "namefield", x = kCenter, y = 160, image = "ui/namefield" },
    TextEdit { name = "nameedit", x = kCenter, y = 160, w = 500, h = 60, label = "", length = 16,
               font = { "__DEFAULT", 32, Color(40, 20, 30) } },
    Text { name = "nameinuse", x = kCenter, y = 230, w = 700, h = 50, label = "entername_inuse",
           font = { "__DEFAULT", 26, Color(200, 30, 30) } },
    Button { name = "enterok", x = kCenter, y = 300, default = true,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function()
               local name = GetLabel("nameedit")
               if name == "" then
                 return
               end
               if IsNameInUse(name) then
                 SetWindowVisible("nameinuse", true)
                 return
               end
               if gEnterNameRename then
                 ChangeCurrentUserName(name)
               else
                 CreateNewUser(name)
               end
               CloseWindow(true)
             end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "ok",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } },
    Button { name = "cancel", x = kCenter, y = 400,
             graphics = { "images/ok_up", "images/ok_down", "images/ok_over" },
             command = function() CloseWindow(false) end,
             Text { name = "label", x = 0, y = 0, w = kMax, h = kMax, label = "cancel",
                    font = { "__DEFAULT", 28, Color(255, 255, 255) } } } },
}
SetWindowVisible("nameinuse", false)
SetFocus("nameedit")
