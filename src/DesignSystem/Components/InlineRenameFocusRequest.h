#pragma once

#include <QUuid>

// A request, identified by its token, to focus a rename field and select its
// text. Passing the same request again does nothing; a new token focuses again.
struct InlineRenameFocusRequest {
    QUuid token;

    static InlineRenameFocusRequest make() { return {QUuid::createUuid()}; }

    friend bool operator==(const InlineRenameFocusRequest &, const InlineRenameFocusRequest &) = default;
};
