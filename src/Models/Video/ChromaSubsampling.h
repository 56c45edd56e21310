#pragma once

// Chroma subsampling of a source's pixel-format family.
enum class ChromaSubsampling {
    chroma400, // luma only
    chroma410,
    chroma411,
    chroma420,
    chroma422,
    chroma440,
    chroma444,
    unknown,
};
