#pragma once
// A document on the real editor with the Load CD and Text To Speech
// commands over it, every dialog and message box scripted.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "../engine/editor/EditorTestUtil.h"
#include "DiscSpeechCommands.h"
#include "Document.h"
#include "GlobalVars.h"
#include "RecentFiles.h"
#include "ScriptedDialogService.h"
#include "ScriptedMessageService.h"

class DiscSpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        vars.Reset(dir.path() + "/", dir.path() + "/");
        editor.SetTempDirectory(edtest::WorkDir().toStdString());
        doc = std::make_unique<TDocument>(editor, vars, recent, IdentityFor(DefaultDisplayName()), nullptr);
        // The folder stands in for the program's private temporary folder.
        commands = std::make_unique<TDiscSpeechCommands>(editor, *doc, vars, dir.path(), "7.1", nullptr);
    }

    QTemporaryDir dir;
    sw::TAudioEditor2 editor;
    TGlobalVars vars;
    RecentFiles recent;
    std::unique_ptr<TDocument> doc;
    std::unique_ptr<TDiscSpeechCommands> commands;
    sw::ScriptedMessageService messages;
    sw::ScopedMessageService scopedMessages{messages};
    sw::ScriptedDialogService dialogs;
    sw::ScopedDialogService scopedDialogs{dialogs};
};
