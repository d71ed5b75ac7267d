#!/usr/bin/env bash
# The layer checker on a small tree of its own: the tree as the layers allow
# it passes; each planted breach fails the check with a message that names
# the planted file; taking the breach out makes the tree pass again.
#
#   check_layers_test.sh <path of tools/check-layers>
set -uo pipefail
checker=${1:?usage: check_layers_test.sh <path of tools/check-layers>}
tree=$(mktemp -d "${TMPDIR:-/tmp}/check-layers.XXXXXX") || exit 1
trap 'rm -rf "$tree"' EXIT
failures=0

put() {  # file, lines
  mkdir -p "$tree/$(dirname "$1")"
  printf '%s\n' "${@:2}" > "$tree/$1"
}

# Every include here is one the layers allow.
clean_tree() {
  put jxlib/src/base/str.h '#pragma once'
  put jxlib/src/base/debug.cpp '#include "base/debug.h"' '#include "base/str.h"'
  put jxlib/src/host/runloop.cpp '#include "host/runloop.h"' '#include "base/str.h"'
  put jxlib/src/core/anim/animation.h '#include <memory>' '#include "core/asset.h"' '#include "base/str.h"'
  put jxlib/src/core/anim/animation_instance.h '#include <cstdint>' '#include "core/anim/animation.h"' \
      '#include "core/task.h"'
  put jxlib/src/core/anim/animation_instance.cpp '#include "core/anim/animation_instance.h"' '#include <utility>'
  put jxlib/src/core/anim/2d_animation_instance.cpp '#include <lua5.1/lua.h>' \
      '#include "core/anim/animation_instance.h"' '#include "core/anim/keyframed_animation.h"' \
      '#include "core/lua/binding.h"'
  put jxlib/src/core/model/mesh.cpp '#include <google/protobuf/message_lite.h>' '#include "core/model/mesh.pb.h"' \
      '#include "core/anim/animation_instance.h"' '#include "core/render/renderer.h"'
  put jxlib/src/compat/cv40/reader40.cpp '#include "compat/cv34/xml_node.h"' '#include "core/xml.h"'
  put jxlib/src/core/services.h '#include <atomic>' '#include "core/serviceregistry.h"' '#include "base/str.h"'
  put jxlib/src/core/services.cpp '#include "core/services.h"' '#include "core/platformlink.h"'
  put jxlib/src/shell/appdelegate.h '#include "core/bootstrapper.h"' '#include "host/runloop.h"'
  put mobile/profiles/profilesmodule.cpp '#include "mobile/options/optionsmodule.h"' '#include "core/lua/binding.h"'
  put src/app/gameapp.h '#include "core/window/window_manager.h"' '#include "mobile/profiles/profilesmodule.h"' \
      '#include "compat/cv40/animated_sprite40.h"' '#include "shell/appdelegate.h"'
  put src/gameplay/guest.cpp '#include "gameplay/guest.h"' '#include "app/gameapp.h"' \
      '#include "core/sprite/sprite.h"' '#include "core/model/mesh.h"'
  put src/frontend/mainmenu.cpp '#include "frontend/mainmenu.h"' '#include "gameplay/guest.h"' '#include "app/gameapp.h"'
  put src/main.cpp '#include "frontend/mainmenu.h"' '#include "app/gameapp.h"' '#include "shell/appdelegate.h"'
}

# Runs the checker; answers its status, its output in $out.
check() {
  out=$("$checker" "$tree" 2>&1)
}

clean_tree
if ! check; then
  echo "FAIL: the clean tree does not pass:"
  echo "$out"
  failures=$((failures + 1))
fi

# file | the line planted in it (a new file, or one more line in a file of
# the clean tree) | what the breach is
cases=(
  'jxlib/src/core/window/dialog.cpp|#include "gameplay/guest.h"|the core includes the game'
  'jxlib/src/base/str.h|#include "core/config.h"|the base includes the engine'
  'jxlib/src/host/runloop.cpp|#include "core/config.h"|the host includes the engine'
  'jxlib/src/shell/glview.cpp|#include "../../../src/app/gameapp.h"|the shell includes the game by a path'
  'jxlib/src/compat/cv40/reader40.cpp|#include "frontend/mainmenu.h"|the older interfaces include the game'
  'mobile/profiles/profilesmodule.cpp|#include "frontend/mainmenu.h"|the services beside the game include the game'
  'mobile/options/optionsmodule.h|#include "src/gameplay/guest.h"|the services include the game from the top'
  'src/gameplay/guest.cpp|#include "frontend/mainmenu.h"|the gameplay includes the front end'
  'src/gameplay/waitress.h|#include "../frontend/mainmenu.h"|the gameplay includes the front end by a path'
  'src/app/gameapp.h|#include "gameplay/guest.h"|the application includes the gameplay'
  'src/app/settings.cpp|#include "frontend/mainmenu.h"|the application includes the front end'
  'src/main.cpp|#include "host/hostapp.h"|the game'"'"'s main includes the host'
  'src/frontend/mainmenu.cpp|#include "host/runloop.h"|the front end includes the host'
  'src/gameplay/guest.cpp|#include <host/timesource.h>|the gameplay includes the host'
  'src/levels/level.cpp|#include "app/gameapp.h"|a game source outside the libraries'"'"' folders'
  'src/guest.h|#pragma once|a game header outside the libraries'"'"' folders'
  'jxlib/src/core/anim/animated_texture.cpp|#include "compat/cv34/xml_node.h"|the core includes the older XML reader'
  'jxlib/src/core/sprite/sprite.cpp|#include "core/model/mesh.h"|the core includes the 3D layer'
  'jxlib/src/core/render/renderer.cpp|#include <google/protobuf/message_lite.h>|protobuf outside the 3D layer'
  'src/gameplay/guest.cpp|#include "core/model/mesh.pb.h"|the game includes a protobuf message'
  'jxlib/src/core/anim/animation_instance.cpp|#include <lua5.1/lua.h>|the animation base includes Lua'
  'jxlib/src/core/anim/animation_instance.h|#include "core/lua/binding.h"|the animation base binds Lua'
  'jxlib/src/core/anim/animation.h|#include "core/anim/keyframed_animation.h"|the animation base includes the 2D timelines'
  'jxlib/src/core/services.cpp|#include "core/window/window_manager.h"|the services context includes a subsystem'
  'jxlib/src/core/services.h|#include "core/platformdata.h"|the services context includes the platform data'
)

# Each case plants its line, runs the check and takes the line out again
# (builtins only: forks are slow on a loaded machine).
for entry in "${cases[@]}"; do
  IFS='|' read -r file line what <<<"$entry"
  path=$tree/$file
  existed=0
  if [[ -e $path ]]; then
    existed=1
    IFS= read -r -d '' saved <"$path"
  else
    mkdir -p "${path%/*}"
  fi
  printf '%s\n' "$line" >>"$path"
  if check; then
    echo "FAIL: $what ($file: $line) passes the check"
    failures=$((failures + 1))
  elif [[ $out != *"$file"* ]]; then
    echo "FAIL: $what: the check fails without naming $file:"
    echo "$out"
    failures=$((failures + 1))
  fi
  if ((existed)); then printf '%s' "$saved" >"$path"; else rm "$path"; fi
done

# The breaches were planted one at a time; the tree passes again once they
# are out, so no case's failure came from anything but its own line.
check || { echo "FAIL: the clean tree stopped passing:"; echo "$out"; failures=$((failures + 1)); }

if [ $failures -ne 0 ]; then
  echo "$failures of $((${#cases[@]} + 2)) checks failed"
  exit 1
fi
echo "check-layers: the clean tree passes; ${#cases[@]} planted breaches each fail naming their file"
