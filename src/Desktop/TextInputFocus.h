#pragma once

class QWidget;

// Whether the user is typing: the keyboard shortcuts and the Esc handling
// leave keys to a control that edits text.
namespace TextInputFocus {

// `widget` takes typed text now: an editable line, text or number field, an
// editable combo box, or a key sequence recorder.
bool isEditable(const QWidget *widget);
// The application's focus widget is editable.
bool isTextInputFocused();

} // namespace TextInputFocus
