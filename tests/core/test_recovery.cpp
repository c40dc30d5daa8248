// The recovery offer and the document's journal, in this process: what the
// question says, what Yes makes of the document, and that the journal
// follows the document's changes.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Document.h"
#include "GlobalVars.h"
#include "Recovery.h"
#include "RecentFiles.h"
#include "ScriptedMessageService.h"
#include "editor/TAudioEditor2.h"

namespace fs = std::filesystem;

namespace {

// A program that journaled `state` into `work` and was killed.
void KilledRun(const std::string& work, sw::JournalState state) {
    // The child plays a program that journaled and was killed. It points the block store at
    // `work`, builds and edits a sequence, posts `state` with that audio, and flushes. It then
    // leaves through _exit, which runs no destructors or atexit handlers, so nothing tidies the
    // block folder or the journal. Exit code 1 reports a journal write error.
    const pid_t pid = fork();
    if (pid == 0) {
        sw::BlockStore::Instance().SetDirectory(work);
        std::vector<float> v(100000);
        // Each sample is (i % 500 - 250) / 32768, a sawtooth between -250/32768 and 249/32768. For
        // example, i = 0 gives -250/32768 and i = 499 gives 249/32768.
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = float(int(i % 500) - 250) / 32768.0f;
        sw::SequenceBuilder b;
        b.Append(v.data(), sw::SampleCount(v.size()));
        // The test below expects 100000 - 20 frames after recovery, so this erase takes out 20
        // samples.
        state.channels = {b.Finish().Erase(10, 20)};
        sw::JournalWriter w;
        w.Post(state);
        w.Flush();
        _exit(w.LastError().empty() ? 0 : 1);
    }
    int status = 0;
    // The parent waits for the child. Callers wrap this helper in ASSERT_NO_FATAL_FAILURE, because
    // an ASSERT inside a void helper only returns from the helper.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        work = dir.path().toStdString() + "/work";
        vars.Reset(dir.path() + "/", dir.path() + "/");
        // The editor's temporary directory is the same `work` that KilledRun journals into, so the
        // recovery looks for left journals where the killed run put them.
        editor.SetTempDirectory(work);
        doc = std::make_unique<TDocument>(editor, vars, recent, IdentityFor(DefaultDisplayName()), nullptr);
    }
    // The journal's thread starts only after the killed runs were forked:
    // a fork beside a running thread may inherit a held allocator lock.
    void StartRecovery() {
        recovery = std::make_unique<TRecovery>(editor, *doc, nullptr);
        // Every document change reaches the recovery, which is how the journal follows the
        // document. The hook captures `this` and reads `recovery` at call time, so it must not
        // fire after TearDown resets it.
        doc->hooks.changed = [this] { recovery->DocumentChanged(); };
    }
    void TearDown() override {
        // The recovery, and the journal writer it holds, is destroyed before the block store it
        // writes into is shut down.
        recovery.reset();
        sw::BlockStore::Instance().Shutdown();
    }

    QTemporaryDir dir;
    std::string work;
    sw::TAudioEditor2 editor;
    TGlobalVars vars;
    RecentFiles recent;
    std::unique_ptr<TDocument> doc;
    std::unique_ptr<TRecovery> recovery;
    sw::ScriptedMessageService messages;
    // It installs `messages` as the message service for the fixture's lifetime. It is declared
    // after `messages`, so it is built after it and destroyed before it.
    sw::ScopedMessageService scoped{messages};
};

}  // namespace

TEST_F(RecoveryTest, YesMakesTheJournaledDocumentTheModifiedDocumentAndItsJournalFollows) {
    sw::JournalState s;
    s.open = s.modified = true;
    s.fileName = "/music/Take five.wav";
    s.sampleRate = 8000;
    s.recordingFile = "/home/u/.cache/Soundwright/temp/Recording.wav";
    s.changedAt = 1765000000000;
    s.markers = {{100, 0, "Start", "Bookmark"}};
    ASSERT_NO_FATAL_FAILURE(KilledRun(work, s));
    StartRecovery();

    // This scripts the answer to the next question asked.
    messages.Then(sw::MessageAnswer::Yes);
    ASSERT_TRUE(recovery->OfferLeftDocuments());
    ASSERT_EQ(messages.messages().size(), 1);
    const sw::Message& q = messages.messages()[0].message;
    EXPECT_EQ(q.buttons, sw::MessageButtons::YesNoCancel);
    EXPECT_TRUE(q.text.contains("\"/music/Take five.wav\"")) << q.text.toStdString();
    // changedAt is chosen so that the year of the last change shows in the question text.
    EXPECT_TRUE(q.text.contains("2025")) << "the time of the last change: " << q.text.toStdString();
    EXPECT_TRUE(q.text.contains(QString::fromStdString(s.recordingFile))) << q.text.toStdString();

    EXPECT_TRUE(doc->IsOpen());
    EXPECT_TRUE(doc->Modified());
    EXPECT_EQ(doc->FileName(), "/music/Take five.wav");
    // 100000 frames were journaled, less the 20 erased in KilledRun.
    EXPECT_EQ(editor.Position().Length(), 100000 - 20);
    EXPECT_EQ(editor.FileInfo().SampleRate(), 8000);
    EXPECT_EQ(editor.Markers().MarkerCount(), 1);
    EXPECT_FALSE(editor.CanUndo()) << "the history starts at the recovered state";
    recovery->Flush();
    const std::string adopted = recovery->Writer().JournalPath();
    ASSERT_FALSE(adopted.empty());
    // ReadJournal takes the folder, not the journal file, so the parent path of the journal is
    // passed.
    EXPECT_EQ(sw::ReadJournal(fs::path(adopted).parent_path().string()).state.changedAt, s.changedAt)
        << "recovering is no change: a second crash names the time of the last edit";

    // The recovered document's journal replaces the old one in its folder,
    // and follows further changes.
    editor.Position().SetHasSelection(true);
    editor.Position().SetSelStart(0);
    editor.Position().SetSelEnd(1000);
    // Deleting 1000 frames and marking the document modified gives the next Flush a new state to
    // journal.
    editor.DeleteSelection();
    doc->SetModified(true);
    recovery->Flush();
    const std::string journal = recovery->Writer().JournalPath();
    ASSERT_FALSE(journal.empty());
    const sw::ParsedJournal j = sw::ReadJournal(fs::path(journal).parent_path().string());
    EXPECT_EQ(j.state.fileName, "/music/Take five.wav");
    EXPECT_TRUE(j.state.modified);
    // The recovered document no longer carries the killed run's recording file.
    EXPECT_EQ(j.state.recordingFile, "");
    EXPECT_GT(j.state.changedAt, s.changedAt) << "an edit after the recovery is a change";
    EXPECT_TRUE(sw::FindLeftJournals(work).empty()) << "the folder is in use by this program now";
}

TEST_F(RecoveryTest, CancelKeepsTheFolderAndNoRemovesIt) {
    sw::JournalState s;
    s.open = s.modified = true;
    s.fileName = "Untitled";
    ASSERT_NO_FATAL_FAILURE(KilledRun(work, s));
    StartRecovery();
    // Exactly one left journal must exist before the offer, or the counts after Cancel and No
    // prove nothing.
    ASSERT_EQ(sw::FindLeftJournals(work).size(), 1u);

    messages.Then(sw::MessageAnswer::Cancel);
    EXPECT_FALSE(recovery->OfferLeftDocuments());
    EXPECT_FALSE(doc->IsOpen());
    ASSERT_EQ(sw::FindLeftJournals(work).size(), 1u);
    // The store's own start does not remove it either.
    sw::BlockStore::RemoveStaleFolders(work);
    ASSERT_EQ(sw::FindLeftJournals(work).size(), 1u);

    messages.Then(sw::MessageAnswer::No);
    EXPECT_FALSE(recovery->OfferLeftDocuments());
    EXPECT_TRUE(sw::FindLeftJournals(work).empty());
    for (const auto& e : fs::directory_iterator(work))
        EXPECT_NE(e.path().filename().string().rfind(sw::BlockStore::kFolderPrefix, 0), 0u) << e.path();
    // This checks that each scripted answer met a question.
    EXPECT_FALSE(messages.scriptFailed());
}
