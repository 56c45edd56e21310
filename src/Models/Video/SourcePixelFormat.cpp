/*
 * Condenses the prober's texts into subsampling, bit depth and range. The constructor normalises
 * the name first, because `parseFamily` compares it with lower-case literals and mostly by prefix.
 * A family depth of 0 means the name told nothing, which lets the constructor fall back on the
 * codec profile.
 */
#include "Models/Video/SourcePixelFormat.h"

namespace {

ChromaSubsampling chromaFromYUV(const QString &name)
{
    static const struct {
        const char *text;
        ChromaSubsampling chroma;
    } table[] = {
        {"444", ChromaSubsampling::chroma444}, {"422", ChromaSubsampling::chroma422},
        {"420", ChromaSubsampling::chroma420}, {"411", ChromaSubsampling::chroma411},
        {"440", ChromaSubsampling::chroma440}, {"410", ChromaSubsampling::chroma410},
        {"400", ChromaSubsampling::chroma400},
    };
    for (const auto &entry : table) {
        if (name.contains(QLatin1String(entry.text)))
            return entry.chroma;
    }
    return ChromaSubsampling::unknown;
}

// Reads a run of ASCII digits as a base-10 integer; none for an empty run or overflow.
std::optional<int> readDigits(QStringView digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

int depthFromPlanar(const QString &name)
{
    QStringView rest(name);
    // The byte-order suffix would hide the digits: "yuv420p10le" becomes "yuv420p10", whose
    // trailing run reads 10.
    if (rest.endsWith(u"le") || rest.endsWith(u"be"))
        rest.chop(2);
    qsizetype start = rest.size();
    while (start > 0 && rest.at(start - 1).isDigit() && rest.at(start - 1).unicode() < 128)
        --start;
    const auto depth = readDigits(rest.mid(start));
    // A name without trailing digits, such as "yuv420p", or with a number outside 9 to 32 counts
    // as 8 bits.
    if (depth && *depth >= 9 && *depth <= 32)
        return *depth;
    return 8;
}

int depthFromRGB(const QString &name)
{
    // These names state the depth per component, while the numbers tested below are totals over
    // three components: 48 gives 16 each, 30 gives 10 and 36 gives 12.
    if (name.contains(u"rgb10") || name.contains(u"bgr10"))
        return 10;
    if (name.contains(u"48"))
        return 16;
    if (name.contains(u"30"))
        return 10;
    if (name.contains(u"36"))
        return 12;
    return 8;
}

} // namespace

SourcePixelFormat::SourcePixelFormat(const QString &pixFmtText, int givenBitDepth,
                                     const QString &profile, const QString &colorRange)
{
    pixFmt = normalise(pixFmtText);
    const Family family = parseFamily(pixFmt);
    // An explicit colour range outranks the name, so a "yuvj420p" source tagged "tv" is limited
    // range.
    isFullRange = fullRange(colorRange).value_or(family.isFullRange);
    // The prober's own depth comes first, then the name's, then the profile's. An empty name with
    // profile "Main 10" and no given depth ends at 10.
    if (givenBitDepth >= 1)
        bitDepth = givenBitDepth;
    else if (family.bitDepth >= 1)
        bitDepth = family.bitDepth;
    else
        bitDepth = depthFromProfile(profile);
    chroma = family.chroma;
}

QString SourcePixelFormat::normalise(const QString &pixFmt)
{
    return pixFmt.trimmed().toLower();
}

SourcePixelFormat::Family SourcePixelFormat::parseFamily(const QString &name)
{
    using C = ChromaSubsampling;
    if (name.isEmpty() || name == u"unknown" || name == u"none")
        return {C::unknown, 0, false};
    // Has to come before the "yuv" test, which these names also pass and which would report them
    // as not full range.
    if (name.startsWith(u"yuvj"))
        return {chromaFromYUV(name), 8, true};
    if (name.startsWith(u"yuv"))
        return {chromaFromYUV(name), depthFromPlanar(name), false};
    if (name.startsWith(u"yuyv") || name.startsWith(u"uyvy") || name.startsWith(u"yvyu"))
        return {C::chroma422, 8, false};
    if (name.startsWith(u"nv")) {
        if (name == u"nv12" || name == u"nv21")
            return {C::chroma420, 8, false};
        if (name == u"nv16" || name == u"nv61")
            return {C::chroma422, 8, false};
        if (name == u"nv24" || name == u"nv42")
            return {C::chroma444, 8, false};
        return {C::unknown, 0, false};
    }
    if (name.startsWith(u"p0") || name.startsWith(u"p2") || name.startsWith(u"p4")) {
        // The second character selects the subsampling and the digits after it the depth: "p010le"
        // gives 4:2:0 with 10 bits, "p216le" gives 4:2:2 with 16.
        const QChar second = name.at(1);
        const C chroma = second == u'0' ? C::chroma420 : second == u'2' ? C::chroma422 : C::chroma444;
        qsizetype end = 2;
        while (end < name.size() && name.at(end).isDigit() && name.at(end).unicode() < 128)
            ++end;
        const auto depth = readDigits(QStringView(name).mid(2, end - 2));
        // A missing or implausible depth makes the whole format unknown, rather than 8 bits as for
        // planar names.
        if (!depth || *depth < 9 || *depth > 32)
            return {C::unknown, 0, false};
        return {chroma, *depth, false};
    }
    if (name.startsWith(u"v210"))
        return {C::chroma422, 10, false};
    if (name.startsWith(u"v410"))
        return {C::chroma444, 10, false};
    if (name.startsWith(u"gbrp") || name.startsWith(u"gbrap"))
        return {C::chroma444, depthFromPlanar(name), false};
    if (name.startsWith(u"gray"))
        return {C::chroma400, depthFromPlanar(name), false};
    // Searches the whole name, not just its start, so that names with a leading alpha or padding
    // component such as "argb" match too.
    if (name.contains(u"rgb") || name.contains(u"bgr"))
        return {C::chroma444, depthFromRGB(name), false};
    return {C::unknown, 0, false};
}

std::optional<bool> SourcePixelFormat::fullRange(const QString &colorRange)
{
    const QString range = colorRange.trimmed().toLower();
    if (range == u"pc" || range == u"full" || range == u"jpeg")
        return true;
    if (range == u"tv" || range == u"limited" || range == u"mpeg")
        return false;
    // Empty or unrecognised text gives none, so the constructor keeps the range that the name
    // implied.
    return std::nullopt;
}

int SourcePixelFormat::depthFromProfile(const QString &profileText)
{
    const QString profile = profileText.toLower();
    // Numbers count only in a profile that mentions "main" or "high"; other texts give 0, which
    // leaves the depth unknown.
    if (!profile.contains(u"main") && !profile.contains(u"high"))
        return 0;
    if (profile.contains(u"12"))
        return 12;
    if (profile.contains(u"16"))
        return 16;
    if (profile.contains(u"10"))
        return 10;
    return 0;
}
