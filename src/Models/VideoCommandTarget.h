#pragma once

// What the menu commands and the welcome screen need of the player store.
class VideoCommandTarget
{
public:
    virtual ~VideoCommandTarget() = default;

    // Shows the open panel and loads the chosen file; cancelling does nothing.
    virtual void selectVideoFile() = 0;
    // A waveform envelope of the open video exists.
    virtual bool hasWaveformSamples() const = 0;
    virtual bool isWaveVisible() const = 0;
    virtual void setWaveVisible(bool visible) = 0;
};
