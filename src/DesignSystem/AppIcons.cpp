/*
 * Turns the program's dotted symbol names into icons and coloured pixmaps. A name goes through the
 * symbol table to an icon name, which is looked for first among the drawings built into the
 * program and then in the desktop's icon theme. Before the first lookup the theme settings are
 * completed once, so that theme icons are also found where no desktop theme is set. The icon can
 * be used as it is, or tinted() keeps only its shape and fills that with one colour; paint() draws
 * such a pixmap centred in a rectangle.
 */
#include "DesignSystem/AppIcons.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>
#include <QStringList>

#include <cmath>

namespace {

// Changes QIcon's global settings, so it affects theme icons everywhere in the program and not
// just those asked for here.
void ensureThemeFallback()
{
    // A static initialiser runs once, on the first call, and the language makes other threads wait
    // for it. Theme settings changed later are not corrected again.
    static const bool done = [] {
        // Platforms without a desktop theme (offscreen, minimal) search no
        // system folder at all, so every theme icon would come out empty: add
        // the icon folders of the XDG data directories that are missing.
        QStringList paths = QIcon::themeSearchPaths();
        // Paths are only ever appended below, so comparing the count is enough to tell whether
        // anything was added: 2 known paths and one new folder give 3, and the list is set.
        const qsizetype known = paths.size();
        // Each data folder is tried with its icons subfolder, for example /usr/share becomes
        // /usr/share/icons. Appending leaves the paths already known first in the search.
        for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = data + QStringLiteral("/icons");
            if (!paths.contains(icons) && QFileInfo(icons).isDir())
                paths.append(icons);
        }
        if (paths.size() != known)
            QIcon::setThemeSearchPaths(paths);
        // hicolor is the base that other themes fall back to and mostly holds the applications'
        // own icons, so on its own it lacks many of the symbolic names in the table. Any other
        // theme is the user's choice and stays.
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        // Set in every case: a name that the user's theme does not have is then looked up in
        // Adwaita before the icon comes out empty.
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    // The variable exists only to run the initialiser; this keeps the compiler from warning that
    // it is not read.
    Q_UNUSED(done);
}

// Maps symbol names to icon names. Several symbols may share a drawing, as film and film.fill do,
// so an icon name cannot be turned back into its symbol. A new entry needs either a theme icon of
// that name or a drawing at ownPath() of it.
const QHash<QString, QString> &symbolTable()
{
    // Built on first use and then kept. If a key is entered twice, the later entry replaces the
    // earlier one without any notice.
    static const QHash<QString, QString> table = {
        {QStringLiteral("chevron.down"), QStringLiteral("pan-down-symbolic")},
        {QStringLiteral("chevron.right"), QStringLiteral("pan-end-symbolic")},
        {QStringLiteral("chevron.left"), QStringLiteral("pan-start-symbolic")},
        {QStringLiteral("chevron.up"), QStringLiteral("pan-up-symbolic")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal-symbolic")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-conceal-symbolic")},
        {QStringLiteral("star"), QStringLiteral("non-starred-symbolic")},
        {QStringLiteral("star.fill"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("person.fill"), QStringLiteral("avatar-default-symbolic")},
        // The emotions of a cue: a face each, none of them a warning sign.
        {QStringLiteral("face.angry"), QStringLiteral("face-angry-symbolic")},
        {QStringLiteral("face.surprised"), QStringLiteral("face-surprise-symbolic")},
        {QStringLiteral("face.smiling"), QStringLiteral("face-smile-symbolic")},
        {QStringLiteral("cloud.rain.fill"), QStringLiteral("weather-showers-symbolic")},
        {QStringLiteral("text.badge.xmark"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("media-playlist-consecutive-symbolic")},
        {QStringLiteral("line.3.horizontal.decrease.circle.fill"), QStringLiteral("media-playlist-consecutive-symbolic")},
        {QStringLiteral("captions.bubble"), QStringLiteral("media-view-subtitles-symbolic")},
        {QStringLiteral("curlybraces"), QStringLiteral("text-x-generic-symbolic")},
        // A filled disc with the cross cut out (the theme's clear icon is a backspace key).
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("kadrel-xmark-circle-fill")},
        {QStringLiteral("xmark"), QStringLiteral("window-close-symbolic")},
        {QStringLiteral("info.circle.fill"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-ok-symbolic")},
        // A detail a subtitle document does not carry.
        {QStringLiteral("minus.circle"), QStringLiteral("kadrel-minus-circle")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning-symbolic")},
        {QStringLiteral("minus"), QStringLiteral("list-remove-symbolic")},
        {QStringLiteral("plus"), QStringLiteral("list-add-symbolic")},
        {QStringLiteral("checkmark"), QStringLiteral("object-select-symbolic")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find-symbolic")},
        {QStringLiteral("folder"), QStringLiteral("folder-symbolic")},
        // The export preview's root folder; the theme has no filled folder of its own.
        {QStringLiteral("folder.fill"), QStringLiteral("folder-symbolic")},
        {QStringLiteral("doc"), QStringLiteral("text-x-generic-symbolic")},
        {QStringLiteral("trash"), QStringLiteral("user-trash-symbolic")},
        // A discarded segment: the full bin, in the danger colour of its button.
        {QStringLiteral("trash.slash.fill"), QStringLiteral("user-trash-full-symbolic")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("film"), QStringLiteral("video-x-generic-symbolic")},
        // Exported: the same drawings, told apart by their success colour.
        {QStringLiteral("film.fill"), QStringLiteral("video-x-generic-symbolic")},
        {QStringLiteral("waveform.circle.fill"), QStringLiteral("kadrel-waveform")},
        {QStringLiteral("nosign"), QStringLiteral("action-unavailable-symbolic")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up-symbolic")},
        {QStringLiteral("arrow.down"), QStringLiteral("go-down-symbolic")},
        {QStringLiteral("tray"), QStringLiteral("kadrel-tray")},
        {QStringLiteral("circle.dashed"), QStringLiteral("kadrel-circle-dashed")},
        // The step marks of a cloud task.
        {QStringLiteral("circle"), QStringLiteral("kadrel-circle")},
        {QStringLiteral("circle.inset.filled"), QStringLiteral("kadrel-circle-inset-filled")},
        {QStringLiteral("slash.circle"), QStringLiteral("kadrel-slash-circle")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send-symbolic")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh-symbolic")},
        // Recognise again: the loop of arrows, apart from the reload's single one.
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("media-playlist-repeat-symbolic")},
        // Pick up a task still running at its provider.
        {QStringLiteral("arrow.clockwise.icloud"), QStringLiteral("emblem-synchronizing-symbolic")},
        // A page that opens in the browser.
        {QStringLiteral("arrow.up.right.square"), QStringLiteral("send-to-symbolic")},
        {QStringLiteral("keyboard"), QStringLiteral("input-keyboard-symbolic")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit-symbolic")},
        {QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("view-fullscreen-symbolic")},
        {QStringLiteral("waveform"), QStringLiteral("kadrel-waveform")},
        {QStringLiteral("timeline.selection"), QStringLiteral("kadrel-timeline-selection")},
        {QStringLiteral("rectangle.3.group"), QStringLiteral("kadrel-rectangle-3-group")},
        {QStringLiteral("hand.draw"), QStringLiteral("kadrel-hand-draw")},
        {QStringLiteral("shift"), QStringLiteral("kadrel-shift")},
        // Command is Ctrl on Linux: the guides show a Ctrl key, never the Mac ⌘ sign.
        {QStringLiteral("command"), QStringLiteral("kadrel-ctrl-key")},
        {QStringLiteral("arrow.left.and.right"), QStringLiteral("kadrel-arrow-left-and-right")},
        {QStringLiteral("scissors"), QStringLiteral("edit-cut-symbolic")},
        {QStringLiteral("rotate.left"), QStringLiteral("object-rotate-left-symbolic")},
        {QStringLiteral("rotate.right"), QStringLiteral("object-rotate-right-symbolic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("waveform.slash"), QStringLiteral("kadrel-waveform-slash")},
        {QStringLiteral("rectangle.stack"), QStringLiteral("kadrel-rectangle-stack")},
        // The empty preset list: the stack alone reads well enough at 32 px.
        {QStringLiteral("rectangle.stack.badge.plus"), QStringLiteral("kadrel-rectangle-stack")},
        {QStringLiteral("rectangle.stack.fill"), QStringLiteral("kadrel-rectangle-stack-fill")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("kadrel-plus-magnifyingglass")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("kadrel-minus-magnifyingglass")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("view-restore-symbolic")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start-symbolic")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause-symbolic")},
        {QStringLiteral("speaker.slash"), QStringLiteral("audio-volume-muted-symbolic")},
        {QStringLiteral("speaker.wave.1"), QStringLiteral("audio-volume-low-symbolic")},
        {QStringLiteral("speaker.wave.2"), QStringLiteral("audio-volume-medium-symbolic")},
        {QStringLiteral("speaker.wave.3"), QStringLiteral("audio-volume-high-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-symbolic")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information-symbolic")},
        {QStringLiteral("lock.fill"), QStringLiteral("changes-prevent-symbolic")},
        {QStringLiteral("pause.circle"), QStringLiteral("kadrel-pause-circle")},
        {QStringLiteral("pause.circle.fill"), QStringLiteral("kadrel-pause-circle-fill")},
        {QStringLiteral("rectangle.2.swap"), QStringLiteral("kadrel-rectangle-2-swap")},
        {QStringLiteral("play.rectangle.fill"), QStringLiteral("kadrel-play-rectangle-fill")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent-symbolic")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy-symbolic")},
        {QStringLiteral("film.stack"), QStringLiteral("kadrel-film-stack")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("kadrel-circle-lefthalf-filled")},
        {QStringLiteral("sun.max"), QStringLiteral("weather-clear-symbolic")},
        {QStringLiteral("moon"), QStringLiteral("weather-clear-night-symbolic")},
        {QStringLiteral("house"), QStringLiteral("go-home-symbolic")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("kadrel-square-stack-3d-up")},
        {QStringLiteral("speedometer"), QStringLiteral("kadrel-speedometer")},
        {QStringLiteral("bolt.horizontal"), QStringLiteral("kadrel-bolt-horizontal")},
        {QStringLiteral("speed"), QStringLiteral("kadrel-speed")},
        {QStringLiteral("waveform.and.mic"), QStringLiteral("kadrel-waveform-and-mic")},
        // The settings window: its pages and their controls.
        {QStringLiteral("globe"), QStringLiteral("preferences-desktop-locale-symbolic")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("preferences-other-symbolic")},
        {QStringLiteral("archivebox"), QStringLiteral("package-x-generic-symbolic")},
        {QStringLiteral("waveform.badge.mic"), QStringLiteral("audio-input-microphone-symbolic")},
        {QStringLiteral("book"), QStringLiteral("help-contents-symbolic")},
        {QStringLiteral("book.pages"), QStringLiteral("help-contents-symbolic")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("window-new-symbolic")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("emblem-important-symbolic")},
        {QStringLiteral("bubble.left"), QStringLiteral("chat-message-new-symbolic")},
        {QStringLiteral("sidebar.left"), QStringLiteral("sidebar-show-symbolic")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("edit-undo-symbolic")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save-symbolic")},
        // The update sheet, the help and tutorial windows.
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("folder-download-symbolic")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next-symbolic")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("go-jump-symbolic")},
        {QStringLiteral("desktopcomputer"), QStringLiteral("computer-symbolic")},
        {QStringLiteral("cloud"), QStringLiteral("weather-overcast-symbolic")},
        {QStringLiteral("network"), QStringLiteral("network-workgroup-symbolic")},
        {QStringLiteral("externaldrive.connected.to.line.below"), QStringLiteral("network-server-symbolic")},
        {QStringLiteral("sparkles"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("text.book.closed"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("view-list-bullet-symbolic")},
        {QStringLiteral("cursorarrow.click"), QStringLiteral("input-mouse-symbolic")},
        {QStringLiteral("cursorarrow.click.2"), QStringLiteral("input-mouse-symbolic")},
        {QStringLiteral("scroll"), QStringLiteral("view-continuous-symbolic")},
        {QStringLiteral("arrow.right.to.line"), QStringLiteral("go-last-symbolic")},
        {QStringLiteral("return"), QStringLiteral("mail-reply-sender-symbolic")},
        {QStringLiteral("escape"), QStringLiteral("kadrel-escape-key")},
        {QStringLiteral("lightbulb"), QStringLiteral("kadrel-lightbulb")},
        {QStringLiteral("xmark.circle"), QStringLiteral("kadrel-xmark-circle")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("kadrel-checkmark-seal-fill")},
        {QStringLiteral("folder.badge.questionmark"), QStringLiteral("kadrel-folder-badge-questionmark")},
        {QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("kadrel-square-stack-3d-up-fill")},
    };
    // The reference stays valid until the program ends, so callers need not copy the table.
    return table;
}

// Path of a built-in drawing in the Qt resources. It takes the icon name, not the symbol: waveform
// is first mapped to kadrel-waveform, which gives :/ui/icons/kadrel-waveform.svg.
QString ownPath(const QString &name)
{
    return QStringLiteral(":/ui/icons/%1.svg").arg(name);
}

} // namespace

namespace AppIcons {

// The symbols listed in the table. Names that iconName() merely passes through are not among them.
QStringList symbols()
{
    QStringList names = symbolTable().keys();
    // A hash has no fixed order, and it can differ from one run to the next; sorting gives callers
    // a stable list.
    names.sort();
    return names;
}

QString iconName(const QString &symbol)
{
    // A symbol that is not in the table is returned unchanged, so a theme's own icon name can be
    // passed wherever a symbol is expected. A misspelt symbol takes the same way and shows up only
    // as an empty icon.
    return symbolTable().value(symbol, symbol);
}

// The single place where a symbol becomes an icon; exists() and tinted() both go through it and so
// agree on what can be found.
QIcon icon(const QString &symbol)
{
    // Must come before fromTheme(), which searches the paths and themes set at that moment.
    ensureThemeFallback();
    const QString name = iconName(symbol);
    const QString path = ownPath(name);
    // The built-in drawing wins over the theme. The test is made for every name and not just those
    // starting with kadrel-, so adding a drawing under a theme icon's name replaces that icon on
    // all desktops.
    if (QFile::exists(path))
        return QIcon(path);
    // Null when neither the current theme nor the fallback has the name.
    return QIcon::fromTheme(name);
}

bool exists(const QString &symbol)
{
    // Does the real lookup instead of asking the table: a listed symbol can still come out empty
    // on a system whose themes lack it, and an unlisted theme name can be found.
    return !icon(symbol).isNull();
}

// Renders a symbol in one colour. The size is in logical pixels and dpr is the number of device
// pixels for each of them; the result carries that ratio. An unknown symbol or a size of zero or
// less gives a null pixmap, which callers must expect.
QPixmap tinted(const QString &symbol, double size, const QColor &color, qreal dpr)
{
    const QIcon ic = icon(symbol);
    // Rounded up so that the icon is never rendered with fewer pixels than it covers: 16 at a
    // ratio of 1.5 gives 24, and 13 at 1.25 gives 16.25 and so 17.
    const int px = int(std::ceil(size * dpr));
    if (ic.isNull() || px <= 0)
        return {};
    // The ratio is already part of px, hence 1.0 here. Passing 1.5 along with 24 would ask for 36
    // pixels.
    QPixmap source = ic.pixmap(QSize(px, px), 1.0);
    if (source.isNull())
        return {};
    // An icon made of fixed-size images may return less than was asked for. Scaling keeps the
    // proportions, so a 16 by 8 image asked for at 24 becomes 24 by 12 and not a square.
    if (source.size() != QSize(px, px))
        source = source.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Takes the size of the scaled image and not px by px, since the drawing need not be square.
    QPixmap out(source.size());
    // A new pixmap has undefined contents, and the tint below depends on the alpha found in it;
    // anything left over would be coloured too.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.drawPixmap(0, 0, source);
    // From here on a fill keeps its own colour but is multiplied by the alpha already in the
    // pixmap. Where the drawing is half opaque, an opaque colour comes out half opaque, and empty
    // parts stay empty. The drawing's own colours are lost, so only its shape matters. It has to
    // be set after the drawing is copied in.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    // Painting ends before the pixmap is changed and returned, because a pixmap must not be
    // altered under an active painter.
    p.end();
    // Set last, because the steps above count in device pixels. With the ratio already at 1.5, the
    // painter would draw a 24 pixel source 36 pixels wide and the edge would cut it off.
    out.setDevicePixelRatio(dpr);
    return out;
}

// Draws the tinted symbol centred in the rectangle, leaving the painter's own settings as they
// were. Nothing is clipped or shrunk: a size larger than the rectangle reaches beyond it on both
// sides.
void paint(QPainter &painter, const QRectF &rect, const QString &symbol, double size, const QColor &color)
{
    // The ratio comes from the surface being painted, so the icon is sharp on that one. A painter
    // that is not active has no device and counts as 1.0.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rendered afresh on each call; no pixmap is kept here between paints.
    const QPixmap pm = tinted(symbol, size, color, dpr);
    // A symbol that cannot be found leaves the area as it was.
    if (pm.isNull())
        return;
    // Taken from the pixmap and not from size, as rounding up and the drawing's proportions can
    // change it: 17 pixels at 1.25 are 13.6 logical ones, where 13 were asked for.
    const QSizeF logical = QSizeF(pm.size()) / dpr;
    // For a 20 by 20 rectangle at the origin, a 16 by 16 icon starts at (2, 2) and one of 13.6 at
    // (3.2, 3.2). The position is not rounded to whole pixels.
    const QPointF topLeft(rect.center().x() - logical.width() / 2.0, rect.center().y() - logical.height() / 2.0);
    painter.drawPixmap(topLeft, pm);
}

} // namespace AppIcons
