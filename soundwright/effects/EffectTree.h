#pragma once
// The Effects tree of the command list: group nodes with the effect nodes
// under them, and three top-level nodes that run a command themselves. Each
// node that runs a command keeps the command's objectName.
#include <QList>
#include <QString>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

struct TEffectTreeNode {
    const char* caption;
    const char* action;                 // objectName of the command; nullptr for a group
    QList<TEffectTreeNode> children;    // the nodes of a group
};

// The nodes in the order the tree shows them.
const QList<TEffectTreeNode>& EffectTreeNodes();

// Fills `tree` with the nodes (expanded); the command of a node is stored
// under Qt::UserRole of column 0.
void FillEffectTree(QTreeWidget& tree);

// The objectName of the command a tree item runs; empty for a group.
QString EffectTreeCommand(const QTreeWidgetItem* item);

// The tree's double click: acts only when a node is selected, a document is
// open and the editor is idle (play state 0); then `run` gets the command of
// the node. Group nodes run nothing.
void TreeViewEffectsDblClick(const QTreeWidget& tree, bool documentOpen, int playState,
                             const std::function<void(const QString& action)>& run);
