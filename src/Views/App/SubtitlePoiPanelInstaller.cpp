/*
 * Builds two lists over the same environment, one for landscape and one for portrait, and hands
 * them to the editor's side panel slot with a count badge. After that a single closure keeps the
 * badge's number and the slot's visibility in step with the store's marks.
 */
#include "Views/App/SubtitlePoiPanelInstaller.h"

#include "DesignSystem/Components/Badge.h"
#include "Stores/Subtitle/SubtitleStore.h"
#include "Views/App/EditorLayout.h"
#include "Views/Subtitle/SubtitlePoiList.h"

#include <QHBoxLayout>
#include <QPointer>

void SubtitlePoiPanelInstaller::install(EditorLayout *editor, const SubtitlePanelEnvironment &environment)
{
    SubtitleStore *store = environment.subtitleStore;
    if (!editor || !store)
        return;

    // Beside the portrait section's title: the number of marks, then room.
    auto *trailing = new QWidget();
    trailing->setObjectName(QStringLiteral("poiSectionTrailing"));
    auto *row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *count = new Badge(QString(), QString(), Badge::Tone::neutral, trailing);
    row->addWidget(count);
    row->addStretch(1);

    SidePanelContent content;
    content.landscape = new SubtitlePoiList(environment, true);
    content.portrait = new SubtitlePoiList(environment, false);
    content.portraitHeader = trailing;
    editor->setSidePanel(SidePanel::pointsOfInterest, content);

    // Guarded pointers, since the badge can be destroyed while the connection, which lasts as long
    // as the editor, is still there.
    const QPointer<Badge> badge(count);
    const QPointer<EditorLayout> target(editor);
    const auto follow = [target, store, badge] {
        const qsizetype marks = store->subtitlePointsOfInterest().size();
        if (badge)
            badge->setText(QString::number(marks));
        if (target)
            target->setSidePanelShown(SidePanel::pointsOfInterest, marks > 0);
    };
    QObject::connect(store, &SubtitleStore::subtitlePointsOfInterestChanged, editor, follow);
    // The signal reports only later changes, so this call settles the count and visibility for the
    // marks already in the store.
    follow();
}
