/*
 * Builds a tree of the planned output folders and flattens it into rows for display. The
 * constructor looks up each item's folder, splits its path below the root into components and
 * hands them to insert, which finds or creates one node per component. flatten runs only after the
 * last item, because the connectors and totals depend on the whole tree. directoryCount does not
 * use the tree and works from the plan alone.
 */
#include "Planning/ExportPreviewTree.h"

#include "Planning/ExportDestinationPlanner.h"

#include <QDir>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace {

struct Node {
    QString name;
    QString path;
    int directFileCount = 0;
    // Held by pointer so that a node keeps its address when the vector grows.
    std::vector<std::unique_ptr<Node>> children;

    int totalFileCount() const
    {
        int total = directFileCount;
        for (const auto &child : children)
            total += child->totalFileCount();
        return total;
    }
};

// Needs a non-empty component list and a depth within it. For "a/b" it finds or makes "a" and
// leaves its own count alone, then does the same for "b" with path "a/b" and adds one file there.
void insert(std::vector<std::unique_ptr<Node>> &nodes, const QStringList &components, int depth)
{
    const QString &name = components.at(depth);
    Node *node = nullptr;
    for (const auto &candidate : nodes) {
        if (candidate->name == name) {
            node = candidate.get();
            break;
        }
    }
    if (!node) {
        auto made = std::make_unique<Node>();
        made->name = name;
        made->path = components.mid(0, depth + 1).join(QLatin1Char('/'));
        node = made.get();
        nodes.push_back(std::move(made));
    }
    if (depth == components.size() - 1)
        ++node->directFileCount;
    else
        insert(node->children, components, depth + 1);
}

void flatten(const std::vector<std::unique_ptr<Node>> &nodes, const QList<bool> &ancestorIsLast,
             QList<ExportPreviewTree::Row> &rows)
{
    QString columns;
    // One flag per ancestor level: a last sibling has nothing below it to connect to and leaves
    // blanks, any other continues its vertical line.
    for (const bool last : ancestorIsLast)
        columns += last ? QStringLiteral("    ") : QStringLiteral("\u2502   ");
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node &node = *nodes[i];
        const bool isLast = i + 1 == nodes.size();
        rows.append({node.path, columns + (isLast ? QStringLiteral("\u2514\u2500 ") : QStringLiteral("\u251C\u2500 ")),
                     node.name, node.totalFileCount()});
        QList<bool> flags = ancestorIsLast;
        flags.append(isLast);
        flatten(node.children, flags, rows);
    }
}

} // namespace

ExportPreviewTree::ExportPreviewTree(const std::optional<ExportDestinationPlan> &plan,
                                     const QList<ExportRequestItem> &items)
{
    if (!plan)
        return;
    std::vector<std::unique_ptr<Node>> top;
    for (const auto &item : items) {
        const auto found = plan->directories.constFind(item.segmentId);
        if (found == plan->directories.cend())
            continue;
        const QString relative = ExportDestinationPlanner::relativePath(*found, plan->rootDirectory);
        // A path without components means the root itself. Such an item adds to rootFiles and gets
        // no row.
        const QStringList components = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (components.isEmpty())
            ++rootFiles;
        else
            insert(top, components, 0);
    }
    flatten(top, {}, rows);
}

int ExportPreviewTree::directoryCount(const ExportDestinationPlan &plan)
{
    QSet<QString> folders;
    for (const QString &directory : plan.directories)
        folders.insert(QDir::cleanPath(directory));
    // Removing the root and adding one back counts it exactly once, whether or not an item goes
    // there. With root "r" and folders "r", "r/a" and "r/b/../a", the set shrinks to "r/a" and the
    // result is 2.
    folders.remove(QDir::cleanPath(plan.rootDirectory));
    return int(folders.size()) + 1;
}
