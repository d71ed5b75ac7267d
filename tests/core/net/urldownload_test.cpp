// Downloads into files against a real server on 127.0.0.1, driven on the
// main run loop with the engine's clock stepped by hand.
#include "core/net/urldownload.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/debug.h"
#include "host/httptransport.h"
#include "host/safewrite.h"
#include "host/timesource.h"
#include "pump.h"
#include "support/fs_fixture.h"
#include "support/http_server.h"
#include "support/kill_in_write.h"

using namespace CV52;

namespace {

// Every delegate call, in order; runs of data collapse into one "data".
class TDownloadRecorder : public JXURLDownloadDelegate {
 public:
  void DidReceiveResponse(JXURLDownload*, int32_t status, int64_t) override {
    mEvents.push_back("response " + std::to_string(status));
  }
  // The returned address decides where the download goes next. The offered one is recorded before
  // the hook runs, so it is kept even if the hook sends the download elsewhere.
  str WillSendRequest(JXURLDownload* download, const str& url, const THttpRedirect& redirect) override {
    mEvents.push_back("redirect " + std::to_string(redirect.mStatusCode));
    mRedirectTargets.push_back(url.get_utf8());
    return mOnRedirect ? mOnRedirect(download, url) : url;
  }
  void DidReceiveAuthenticationChallenge(JXURLDownload*, const THttpAuthChallenge& c) override {
    mEvents.push_back("challenge " + std::to_string(c.mStatusCode) + " " + c.mAuthenticate.get_utf8());
  }
  void DidCancelAuthenticationChallenge(JXURLDownload*, const THttpAuthChallenge&) override {
    mEvents.push_back("cancel-challenge");
  }
  void DidCreateDestination(JXURLDownload* download, const str& name) override {
    mEvents.push_back(std::string("create ") + name.get_utf8());
    // Comes last on purpose. The hook may look at the event just added, and it may destroy the
    // download, after which the pointer must not be touched.
    if (mOnCreate) mOnCreate(download);
  }
  void DidReceiveDataOfLength(JXURLDownload*, uint64_t length) override {
    // How many pieces the data arrives in depends on the network, so the pieces are merged to keep
    // the event lists comparable; mBytes still adds up their lengths.
    if (mEvents.empty() || mEvents.back() != "data") mEvents.push_back("data");
    mBytes += length;
  }
  void DidFailWithError(JXURLDownload*, const str&) override { mEvents.push_back("fail"); }
  void DownloadDidFinish(JXURLDownload*) override { mEvents.push_back("finish"); }

  // Looks at the last event alone, which is enough because a finish or a failure is expected to
  // end the list.
  bool Ended() const { return !mEvents.empty() && (mEvents.back() == "finish" || mEvents.back() == "fail"); }

  std::vector<std::string> mEvents;
  std::vector<std::string> mRedirectTargets;
  uint64_t mBytes = 0;
  // Assigning a fresh TDownloadRecorder to the same variable drops both hooks along with the
  // events, so a test sets them after the reset. The object's address stays the same, and a
  // download still holding it remains valid.
  std::function<str(JXURLDownload*, const str&)> mOnRedirect;
  std::function<void(JXURLDownload*)> mOnCreate;
};

using TEvents = std::vector<std::string>;

// Paths such as "home/user/x" are relative to the fixture's root. The tests write through names
// like "user:x" and "cache:x" and then look for the result under home/user and home/cache.
class UrlDownloadThreaded : public TFsFixture {
 protected:
  static std::set<std::string> Listing(const std::string& folder) { return jxTestListFolder(folder); }
  static bool Exists(const std::string& path) { return jxTestPathExists(path); }
  static std::string Read(const std::string& path) { return jxTestReadFile(path); }

  THttpRequest Request(const std::string& path) const {
    THttpRequest request;
    request.mUrl = mServer.Url(path).c_str();
    return request;
  }

  // Starts a download of `path` into `name` and runs it to its end.
  std::unique_ptr<JXURLDownload> Run(const std::string& path, const char* name, bool overwrite = true) {
    auto download = JXURLDownload::Create(Request(path), &mRecorder);
    EXPECT_NE(download, nullptr) << path;
    // The function returns a value, so the fatal ASSERT macros can't be used in it; a download
    // that was not made is reported and handed back as null.
    if (!download) return nullptr;
    // Set before the loop first turns, so the destination is in place when the first byte comes
    // in.
    if (name) download->SetDestination(name, overwrite);
    EXPECT_TRUE(PumpUntil([&] { return mRecorder.Ended(); })) << path;
    return download;
  }

  TManualTimeScope mClock{1000};
  TDownloadRecorder mRecorder;
  // 300003 bytes. The different ending makes a file that lost its tail, or had it written twice,
  // compare unequal.
  std::string mBig = std::string(300000, 'd') + "end";
  // Declared last and therefore destroyed first: the handler reads mBig through this, so the
  // server must not outlive it.
  TTestHttpServer mServer{[this](const THttpCapture& r) {
    if (r.target == "/empty") return THttpReply::Text("");
    if (r.target == "/small") return THttpReply::Text("small");
    if (r.target == "/to-file") return THttpReply::Redirect("file:///etc/hostname");
    // Points back at this same server, so an attempt to speak the other protocol would show up in
    // its count of accepted connections.
    if (r.target == "/to-ftp") return THttpReply::Redirect("ftp://127.0.0.1:" + std::to_string(mServer.Port()) + "/");
    if (r.target == "/to-small") {
      THttpReply moving = THttpReply::Redirect("/small");
      // A redirect with a body of its own, so that a redirect the delegate stops still has
      // something to write to the file.
      moving.body = std::make_shared<const std::string>("moving on");
      return moving;
    }
    if (r.target == "/auth" || r.target == "/auth-cut") {
      THttpReply denied = THttpReply::Text("denied, and then some more", 401);
      denied.headers.emplace_back("WWW-Authenticate", "Basic realm=\"games\"");
      if (r.target == "/auth-cut") {
        // Breaks off after "denied", the first six bytes, once the challenge and the response are
        // already known.
        denied.holdAt = 6;
        denied.dropAtHold = true;
      }
      return denied;
    }
    if (r.target == "/cut") {
      THttpReply cut = THttpReply::Text(mBig);
      // 1000 of the 300003 bytes arrive, enough for a file to have been started before the
      // failure.
      cut.holdAt = 1000;
      cut.dropAtHold = true;
      return cut;
    }
    if (r.target == "/silent") return THttpReply::Silent("late");
    return THttpReply::Text(mBig);
  }};
};

}  // namespace

TEST_F(UrlDownloadThreaded, MissingFoldersAreMadeAndProgressIsReported) {
  ASSERT_TRUE(mServer.Ok());
  auto download = Run("/data", "user:deep/er/file.bin");
  // The destination is announced after the response and under the name given to SetDestination,
  // not as a path on disk.
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"response 200", "create user:deep/er/file.bin", "data", "finish"}));
  EXPECT_EQ(mRecorder.mBytes, mBig.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print both 300003 byte strings.
  EXPECT_TRUE(Read("home/user/deep/er/file.bin") == mBig);
  // One name in the folder also means that no temporary file was left beside it.
  EXPECT_EQ(Listing("home/user/deep/er"), std::set<std::string>{"file.bin"});
  struct stat st;
  ASSERT_EQ(stat("home/user/deep", &st), 0);
  // Folders made on the way are open to their owner alone. The mask removes the file type bits
  // that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(UrlDownloadThreaded, EmptyAnswerWritesNoFileAndStillFinishes) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/user/kept.bin", "earlier");
  auto download = Run("/empty", "user:new/none.bin");
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"response 200", "finish"}));
  // Not even the folder is made: the destination is opened when data comes, and here none does.
  EXPECT_FALSE(Exists("home/user/new"));

  mRecorder = TDownloadRecorder();
  download = Run("/empty", "user:kept.bin");
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"response 200", "finish"}));
  // Run allows overwriting by default, so it is the missing data that spares the earlier file, not
  // a ban on replacing it.
  EXPECT_EQ(Read("home/user/kept.bin"), "earlier");
}

TEST_F(UrlDownloadThreaded, UnopenableDestinationFailsAndWritesNothing) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/user/blocker", "a file where a folder should be");
  TDbgCapture log;
  auto download = Run("/data", "user:blocker/x.bin");
  // No "create" appears, since the name is announced once the file could be opened; a folder can't
  // be made where a plain file stands.
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"response 200", "fail"}));
  EXPECT_EQ(mRecorder.mBytes, 0u);
  EXPECT_TRUE(log.Contains("Unable to open file"));
  EXPECT_TRUE(log.Contains("blocker/x.bin for writing."));
  EXPECT_EQ(Listing("home/user"), std::set<std::string>{"blocker"});
  EXPECT_EQ(Read("home/user/blocker"), "a file where a folder should be");
}

TEST_F(UrlDownloadThreaded, NamesOutsideTheWritableFoldersAreRefused) {
  ASSERT_TRUE(mServer.Ok());
  TDbgCapture log;
  // Four ways out: climbing above the root, an absolute path behind a root, a path without a root,
  // and a root that does not exist.
  for (const char* name : {"user:../escape.bin", "cache:/etc/x", "/tmp/x.bin", "nosuchroot:x"}) {
    mRecorder = TDownloadRecorder();
    auto download = JXURLDownload::Create(Request("/small"), &mRecorder);
    ASSERT_NE(download, nullptr);
    // The refusal is told by the return value and a log line; it does not stop the download, which
    // goes on until it has a byte to write.
    EXPECT_FALSE(download->SetDestination(name, true)) << name;
    // Without a destination the first byte fails the download.
    ASSERT_TRUE(PumpUntil([&] { return mRecorder.Ended(); }));
    EXPECT_EQ(mRecorder.mEvents, (TEvents{"response 200", "fail"})) << name;
  }
  // One line per name, four in all: the later failure does not log the refusal a second time.
  EXPECT_EQ(log.Count("is not a writable file name"), 4u);
  EXPECT_FALSE(Exists("escape.bin"));
  EXPECT_TRUE(Listing("home/user").empty());
}

TEST_F(UrlDownloadThreaded, FailedTransferLeavesTheEarlierFile) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/cache/keep.bin", "earlier");
  auto download = Run("/cut", "cache:keep.bin");
  ASSERT_FALSE(mRecorder.mEvents.empty());
  EXPECT_EQ(mRecorder.mEvents.back(), "fail");
  EXPECT_EQ(Read("home/cache/keep.bin"), "earlier");
  // The listing proves more than the unchanged content does: the partly written temporary file is
  // gone too.
  EXPECT_EQ(Listing("home/cache"), std::set<std::string>{"keep.bin"});

  // Nor does a download that may not overwrite leave its claimed name.
  mRecorder = TDownloadRecorder();
  download = Run("/cut", "cache:keep.bin", false);
  EXPECT_EQ(mRecorder.mEvents.back(), "fail");
  // This download would have ended as keep-0.bin, and neither that name nor a temporary file may
  // remain.
  EXPECT_EQ(Listing("home/cache"), std::set<std::string>{"keep.bin"});
}

TEST_F(UrlDownloadThreaded, WriteFailingOrStoppedBeforeTheReplaceLeavesTheEarlierFile) {
  ASSERT_TRUE(mServer.Ok());
  // 300003 / 2 gives 150001, so the failure falls inside the answer and not at either end.
  const size_t half = mBig.size() / 2;
  const struct {
    const char* what;
    bool fullHalfway;  // else stopped between the written answer and the replace
    bool overwrite;
    const char* used;
  } kCases[] = {
      {"disk full halfway", true, true, "keep.bin"},
      {"stopped before the replace", false, true, "keep.bin"},
      {"stopped before the replace of a claimed name", false, false, "keep-0.bin"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    mRecorder = TDownloadRecorder();
    Put("home/cache/keep.bin", "earlier");
    size_t written = 0;
    bool reached = false;
    // Declared inside the loop, so a fault set for one case is gone before the next, and after the
    // variables its hooks capture by reference.
    TSafeWriteFaultScope faults;
    if (c.fullHalfway) {
      faults.mWrite = [&](int fd, const void* data, size_t size) -> ssize_t {
        if (written >= half) {
          errno = ENOSPC;
          return -1;
        }
        // The size is cut to what is left before the halfway mark. That makes a short write, which
        // the code under test has to carry on from, and the following call then fails at exactly
        // 150001 bytes.
        const ssize_t n = ::write(fd, data, std::min(size, half - written));
        // A failed write returns -1 and must not be added to the count.
        if (n > 0) written += static_cast<size_t>(n);
        return n;
      };
    } else {
      // Runs when the temporary file is complete but has not yet taken the final name. The EIO it
      // returns stands for a replace that failed.
      faults.mBeforeReplace = [&](const std::string& temp, const std::string& target) {
        reached = true;
        EXPECT_EQ(target, mRoot + "/home/cache/" + c.used);
        EXPECT_TRUE(Read(temp) == mBig) << "the whole answer is in the temporary file";
        EXPECT_EQ(Read("home/cache/keep.bin"), "earlier");
        return EIO;
      };
    }
    TDbgCapture log;
    auto download = Run("/data", "cache:keep.bin", c.overwrite);
    ASSERT_FALSE(mRecorder.mEvents.empty());
    // Index 0 is the response, so the announcement is next. It already carries the numbered name
    // when overwriting is not allowed.
    EXPECT_EQ(mRecorder.mEvents[1], std::string("create cache:") + c.used);
    EXPECT_EQ(mRecorder.mEvents.back(), "fail");
    if (c.fullHalfway) {
      EXPECT_EQ(written, half) << "the failure came in the middle of the answer";
    }
    // With the disk full the replace must not be attempted at all, or half an answer could take
    // the final name.
    EXPECT_EQ(reached, !c.fullHalfway);
    EXPECT_EQ(log.Count("Unable to write file " + mRoot + "/home/cache/" + c.used + ": "), 1u);
    EXPECT_EQ(Read("home/cache/keep.bin"), "earlier");
    EXPECT_EQ(Listing("home/cache"), std::set<std::string>{"keep.bin"}) << "no temporary file, no claimed name";
  }
}

TEST_F(UrlDownloadThreaded, DownloadKilledHalfwayLeavesNothingAtTheFinalName) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/cache/keep.bin", "earlier");
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "may overwrite" : "may not overwrite");
    // A process killed for real between the written answer and the rename.
    mRecorder = TDownloadRecorder();
    const std::string temp = jxTestKillBeforeReplace([&] { Run("/data", "cache:keep.bin", overwrite); });
    // Searching backwards from position 0 tests whether the path starts with this prefix. The
    // temporary file is named after keep.bin, the destination asked for, even when the result
    // would be keep-0.bin.
    EXPECT_EQ(temp.rfind(mRoot + "/home/cache/keep.bin.tmp-", 0), 0u) << temp;
    // Unlike a failed write, a killed process can't clean up, so its temporary file is expected
    // here beside the untouched earlier one.
    EXPECT_EQ(Listing("home/cache"), (std::set<std::string>{"keep.bin", temp.substr(temp.rfind('/') + 1)}))
        << "no empty file under a numbered name";
    EXPECT_EQ(Read("home/cache/keep.bin"), "earlier");

    // The next download of that destination removes what the killed one
    // left.
    mRecorder = TDownloadRecorder();
    auto download = Run("/data", "cache:keep.bin", overwrite);
    EXPECT_EQ(mRecorder.mEvents.back(), "finish");
    const char* used = overwrite ? "keep.bin" : "keep-0.bin";
    // When overwriting, both entries are keep.bin and the set holds one name; otherwise it holds
    // keep.bin and keep-0.bin.
    EXPECT_EQ(Listing("home/cache"), (std::set<std::string>{"keep.bin", used}));
    EXPECT_TRUE(Read(std::string("home/cache/") + used) == mBig);
    // Puts the folder back for the next round. Without this a leftover keep-0.bin would appear in
    // the next listing.
    std::remove("home/cache/keep-0.bin");
    Put("home/cache/keep.bin", "earlier");
  }
}

TEST_F(UrlDownloadThreaded, NameTakenByAnotherProgramMeanwhileIsPassedOver) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/user/a.bin", "first");
  mRecorder.mOnCreate = [&](JXURLDownload*) {
    // The announced name, taken by someone else before the file is whole.
    if (mRecorder.mEvents.back() == "create user:a-0.bin") Put("home/user/a-0.bin", "someone else's");
  };
  TDbgCapture log;
  auto download = Run("/data", "user:a.bin", false);
  // The second announcement comes after the data: the finished answer moves on to the next free
  // number and is not fetched again. The hook compares the name, so it leaves a-1.bin alone.
  EXPECT_EQ(mRecorder.mEvents,
            (TEvents{"response 200", "create user:a-0.bin", "data", "create user:a-1.bin", "finish"}));
  EXPECT_EQ(Read("home/user/a-0.bin"), "someone else's");
  EXPECT_TRUE(Read("home/user/a-1.bin") == mBig);
  EXPECT_EQ(log.Count("a-0.bin was taken meanwhile; the file is " + mRoot + "/home/user/a-1.bin"), 1u);
  EXPECT_EQ(Listing("home/user"), (std::set<std::string>{"a.bin", "a-0.bin", "a-1.bin"}));
}

TEST_F(UrlDownloadThreaded, RedirectToAnotherSchemeIsRefused) {
  ASSERT_TRUE(mServer.Ok());
  auto download = Run("/to-file", "user:hostname.txt");
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"redirect 302", "fail"}));
  // The delegate is shown the target even though it will be refused; agreeing to it does not make
  // it allowed.
  EXPECT_EQ(mRecorder.mRedirectTargets, std::vector<std::string>{"file:///etc/hostname"});
  EXPECT_TRUE(Listing("home/user").empty());

  // Not even a connection for another protocol, here to this very server.
  mRecorder = TDownloadRecorder();
  download = Run("/to-ftp", "user:listing.txt");
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"redirect 302", "fail"}));
  // One connection for each of the two downloads so far. A third would mean that the ftp address
  // had been contacted.
  EXPECT_EQ(mServer.AcceptedConnections(), 2u);
  EXPECT_TRUE(Listing("home/user").empty());

  // Nor when the delegate itself asks for one.
  mRecorder = TDownloadRecorder();
  // The server's own redirect to /small would be fine here, so the failure shows that the address
  // returned by the delegate is checked too.
  mRecorder.mOnRedirect = [](JXURLDownload*, const str&) { return str("file:///etc/passwd"); };
  download = Run("/to-small", "user:small.txt");
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"redirect 302", "fail"}));
  EXPECT_TRUE(Listing("home/user").empty());
}

TEST_F(UrlDownloadThreaded, RedirectsAreOfferedToTheDelegate) {
  ASSERT_TRUE(mServer.Ok());
  const struct {
    const char* answer;  // null: follow unchanged
    TEvents events;
    const char* content;
  } kCases[] = {
      {nullptr, {"redirect 302", "response 200", "create user:out.txt", "data", "finish"}, "small"},
      // Sent elsewhere.
      {"/empty", {"redirect 302", "response 200", "finish"}, "<missing>"},
      // Stopped: the redirect's own answer is what gets written.
      {"", {"redirect 302", "response 302", "create user:out.txt", "data", "finish"}, "moving on"},
  };
  for (const auto& c : kCases) {
    mRecorder = TDownloadRecorder();
    // Without this the file from the first case would still be there, and the second, which writes
    // none, would read "small" instead of "<missing>".
    std::remove("home/user/out.txt");
    if (c.answer) {
      // The server's address is known only at run time, so the table holds paths, which are
      // completed here. The lambda copies the string because this variable ends with the block.
      const std::string answer = *c.answer ? mServer.Url(c.answer) : "";
      mRecorder.mOnRedirect = [answer](JXURLDownload*, const str&) { return str(answer.c_str()); };
    }
    auto download = Run("/to-small", "user:out.txt");
    EXPECT_EQ(mRecorder.mEvents, c.events) << (c.answer ? c.answer : "unchanged");
    // The server sent the bare path /small; the delegate gets it resolved to a full address, the
    // same in all three cases.
    EXPECT_EQ(mRecorder.mRedirectTargets, std::vector<std::string>{mServer.Url("/small")});
    EXPECT_EQ(Read("home/user/out.txt"), c.content);
  }
}

TEST_F(UrlDownloadThreaded, AuthenticationChallengesAreReported) {
  ASSERT_TRUE(mServer.Ok());
  // No credentials are sent: the challenged answer is the one written.
  auto download = Run("/auth", "user:auth.txt");
  // The challenge is reported ahead of the response it came with, and the download then goes on
  // like any other.
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"challenge 401 Basic realm=\"games\"", "response 401", "create user:auth.txt",
                                        "data", "finish"}));
  EXPECT_EQ(Read("home/user/auth.txt"), "denied, and then some more");
  EXPECT_FALSE(mServer.Requests()[0].Has("Authorization"));

  // The challenged answer breaks off: the challenge is withdrawn, then the
  // download fails.
  mRecorder = TDownloadRecorder();
  download = Run("/auth-cut", "user:cut.txt");
  // The first two and the last two events are checked by position, so at least four are needed for
  // these to be different ones. What lies between them is left open.
  ASSERT_GE(mRecorder.mEvents.size(), 4u);
  EXPECT_EQ(mRecorder.mEvents[0], "challenge 401 Basic realm=\"games\"");
  EXPECT_EQ(mRecorder.mEvents[1], "response 401");
  EXPECT_EQ(mRecorder.mEvents[mRecorder.mEvents.size() - 2], "cancel-challenge");
  EXPECT_EQ(mRecorder.mEvents.back(), "fail");
  EXPECT_FALSE(Exists("home/user/cut.txt"));
}

// The number goes before the last dot, so arc.tar.gz becomes arc.tar-0.gz, while a leading dot
// does not count as the start of an extension: .hidden becomes .hidden-0. Counting begins at 0 and
// skips names in use, which takes a.bin past a-0.bin to a-1.bin.
TEST_F(UrlDownloadThreaded, OverwriteNotAllowedNumbersTheName) {
  ASSERT_TRUE(mServer.Ok());
  Put("home/user/a.bin", "first");
  Put("home/user/a-0.bin", "second");
  Put("home/user/plain", "x");
  Put("home/user/.hidden", "x");
  Put("home/user/arc.tar.gz", "x");
  const struct {
    const char* name;
    bool overwrite;
    const char* used;
    const char* file;
  } kCases[] = {
      {"user:a.bin", false, "user:a-1.bin", "home/user/a-1.bin"},
      {"user:fresh.bin", false, "user:fresh.bin", "home/user/fresh.bin"},
      {"user:plain", false, "user:plain-0", "home/user/plain-0"},
      {"user:.hidden", false, "user:.hidden-0", "home/user/.hidden-0"},
      {"user:arc.tar.gz", false, "user:arc.tar-0.gz", "home/user/arc.tar-0.gz"},
      {"user:a.bin", true, "user:a.bin", "home/user/a.bin"},
  };
  for (const auto& c : kCases) {
    mRecorder = TDownloadRecorder();
    auto download = Run("/small", c.name, c.overwrite);
    EXPECT_EQ(mRecorder.mEvents, (TEvents{"response 200", std::string("create ") + c.used, "data", "finish"}))
        << c.name;
    EXPECT_EQ(Read(c.file), "small") << c.name;
  }
  EXPECT_EQ(Read("home/user/a-0.bin"), "second");
  EXPECT_EQ(Read("home/user/plain"), "x");
  // The five files put there at the start and five new ones. The last case replaced a.bin in place
  // and so adds no name.
  EXPECT_EQ(Listing("home/user"), (std::set<std::string>{"a.bin", "a-0.bin", "a-1.bin", "fresh.bin", "plain",
                                                         "plain-0", ".hidden", ".hidden-0", "arc.tar.gz",
                                                         "arc.tar-0.gz"}));
}

TEST_F(UrlDownloadThreaded, CancellingOrDestroyingStopsEverything) {
  ASSERT_TRUE(mServer.Ok());
  // Cancelled while the answer has not begun: no call, no connection left.
  auto download = JXURLDownload::Create(Request("/silent"), &mRecorder);
  ASSERT_NE(download, nullptr);
  download->SetDestination("user:never.bin", true);
  // The request has reached the server and the answer is held back, so the cancel meets a transfer
  // that is waiting in the middle.
  ASSERT_TRUE(PumpUntil([&] { return mServer.RequestCount() == 1; }));
  download->Cancel();
  // The held answer is not released, so the connection can close only because the client let go of
  // it.
  ASSERT_TRUE(PumpUntil([&] { return mServer.OpenConnections() == 0; }));
  TRunLoop::Main().RunUntilIdle();
  EXPECT_TRUE(mRecorder.mEvents.empty());
  EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);

  // Destroyed by its delegate as the file is made: nothing is left behind.
  mRecorder = TDownloadRecorder();
  download = JXURLDownload::Create(Request("/data"), &mRecorder);
  ASSERT_NE(download, nullptr);
  download->SetDestination("user:gone.bin", false);
  // Destroys the download from inside its own callback, so the code that made the call must not
  // touch the object once the callback returns. The hook can be set this late because nothing runs
  // until the loop is pumped.
  mRecorder.mOnCreate = [&](JXURLDownload*) { download.reset(); };
  ASSERT_TRUE(PumpUntil([&] { return download == nullptr; }));
  TRunLoop::Main().RunUntilIdle();
  // Neither data nor a failure follows: once destroyed, the download makes no further calls to its
  // delegate.
  EXPECT_EQ(mRecorder.mEvents, (TEvents{"response 200", "create user:gone.bin"}));
  EXPECT_TRUE(Listing("home/user").empty());
  EXPECT_EQ(THttpTransport::Main().RunningCount(), 0u);
}

TEST_F(UrlDownloadThreaded, RequestAndStoredSettings) {
  EXPECT_EQ(JXURLDownload::Create(THttpRequest(), &mRecorder), nullptr);  // no URL: not made
  auto download = JXURLDownload::Create(Request("/small"), &mRecorder);
  ASSERT_NE(download, nullptr);
  // The request can be read back with its address unchanged before anything has been sent.
  EXPECT_EQ(download->GetRequest().mUrl, str(mServer.Url("/small").c_str()));
  EXPECT_FALSE(download->DeletesFileUponFailure());
  download->SetDeletesFileUponFailure(true);
  EXPECT_TRUE(download->DeletesFileUponFailure());
  EXPECT_TRUE(JXURLDownload::CanResumeDownloadDecodedWithEncodingMIMEType("application/zip"));
  // Resuming is not offered for these bytes: no object is made, and a download under way gives no
  // resume data either, although the question about the MIME type is answered with yes.
  EXPECT_EQ(JXURLDownload::CreateWithResumeData({1, 2, 3}, &mRecorder, "user:x.bin"), nullptr);
  EXPECT_TRUE(download->ResumeData().empty());
  download.reset();
  // The download was dropped without being run to its end, so the test waits for the transport to
  // let go of it before the fixture takes the server down.
  ASSERT_TRUE(PumpUntil([&] { return THttpTransport::Main().RunningCount() == 0; }));
}
