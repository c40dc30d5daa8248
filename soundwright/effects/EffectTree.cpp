/*
 * Keeps the Effects tree as one static node list and copies it into a QTreeWidget. Each command
 * node's action name is stored under Qt::UserRole of column 0, so a double click can hand it back
 * to the caller's run callback. Group nodes store no action and therefore yield an empty command.
 */
#include "EffectTree.h"

#include <QTreeWidget>

const QList<TEffectTreeNode>& EffectTreeNodes() {
    // Built once and kept for the program's life. Two commands have two nodes each: "ActionEcho"
    // under Delay and Echo, and "ActionPhaser" under Modulation and Special. Both nodes of a pair
    // run the same command.
    static const QList<TEffectTreeNode> nodes = {
        {"Amplitude and Compression", nullptr,
         {{"Amplify", "ActionAmplify", {}},
          {"Fade", "ActionFade", {}},
          {"Dynamic Compressor", "ActionCompressor", {}},
          {"Envelope", "ActionEnvelope", {}},
          {"Normalize", "ActionNormalize", {}}}},
        {"Delay and Echo", nullptr, {{"Delay", "ActionEcho", {}}, {"Echo", "ActionEcho", {}}}},
        {"Filters and EQ", nullptr,
         {{"Band-Pass Filter", "ActionBandPass", {}},
          {"High-Pass Filter", "ActionHighPass", {}},
          {"Low-Pass Filter", "ActionLowPass", {}},
          {"High-Shelf Filter", "ActionHighShelf", {}},
          {"Low-Shelf Filter", "ActionLowShelf", {}},
          {"Notch Filter", "ActionNotchFilter", {}},
          {"PeakEQ Filter", "ActionPeakEQ", {}},
          {"Equalizer", "ActionEqualizer", {}}}},
        {"Modulation", nullptr,
         {{"Chorus", "ActionChorus", {}}, {"Flanger", "ActionFlanger", {}}, {"Sweeping Phaser", "ActionPhaser", {}}}},
        {"Restoration", nullptr,
         {{"Expander", "ActionNoiseReduction", {}}, {"Noise Reduction", "ActionCassetteNoiseReduction", {}}}},
        {"Special", nullptr, {{"Phaser", "ActionPhaser", {}}, {"Reverb", "ActionReverb", {}}}},
        {"Stereo Imagery", nullptr, {{"Channel Mixer", "ActionMixStereo", {}}}},
        {"Time and Pitch", nullptr,
         {{"Change Pitch", "ActionPitchChange", {}}, {"Stretch", "ActionSpeedChange", {}}}},
        {"Generate", nullptr,
         {{"Insert File", "ActionInsertFileCurrent", {}}, {"Silence", "ActionInsertSilenceCurrent", {}}}},
        {"Apply Invert", "ActionInvert", {}},
        {"Apply Reverse", "ActionReverse", {}},
        {"Apply Mute", "ActionSilenceSel", {}},
    };
    return nodes;
}

namespace {

// Recurses depth-first, so children keep the list's order; a null parent makes a top-level item.
// Only nodes with an action get UserRole data.
void AddNode(QTreeWidget& tree, QTreeWidgetItem* parent, const TEffectTreeNode& node) {
    auto* item = parent ? new QTreeWidgetItem(parent, QStringList{node.caption})
                        : new QTreeWidgetItem(&tree, QStringList{node.caption});
    if (node.action) item->setData(0, Qt::UserRole, QString::fromLatin1(node.action));
    for (const TEffectTreeNode& child : node.children) AddNode(tree, item, child);
}

}  // namespace

void FillEffectTree(QTreeWidget& tree) {
    // Clearing first lets the tree be refilled without duplicating its nodes.
    tree.clear();
    // A narrow indent keeps the longest group caption whole at the list's
    // usual width.
    tree.setIndentation(12);
    for (const TEffectTreeNode& node : EffectTreeNodes()) AddNode(tree, nullptr, node);
    tree.expandAll();
}

QString EffectTreeCommand(const QTreeWidgetItem* item) {
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void TreeViewEffectsDblClick(const QTreeWidget& tree, bool documentOpen, int playState,
                             const std::function<void(const QString& action)>& run) {
    const QTreeWidgetItem* item = tree.currentItem();
    // A current item that is not selected also does nothing, and any play state other than 0
    // blocks the command.
    if (!item || !item->isSelected() || !documentOpen || playState != 0) return;
    const QString action = EffectTreeCommand(item);
    // A group item has no UserRole value, so the string is empty and run is not called; an empty
    // run function is skipped too.
    if (!action.isEmpty() && run) run(action);
}
