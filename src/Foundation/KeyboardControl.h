#pragma once

// The keyboard control of the main window as the composition root sees it.
// The interface layer makes it (it needs the windows and their focus, which
// this layer does not link against); the root starts it as soon as the
// stores are wired and stops it before they go.
class KeyboardControl
{
public:
    virtual ~KeyboardControl() = default;

    // Starts listening to key presses; a second call does nothing.
    virtual void start() = 0;
    // Stops listening; nothing when not listening.
    virtual void stop() = 0;
    virtual bool isListening() const = 0;
};
