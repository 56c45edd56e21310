/*
 * Defines the mpv_* functions the program calls and forwards each one to a libmpv opened with
 * dlopen(). The first call, or loadInBackground(), constructs the single Library, which looks up
 * every function by name; later calls go straight through its pointers. The outcome is settled
 * once per process: a failed load isn't tried again. Every forwarder asks ensureLoaded() first,
 * because the pointers may be null when it returns false.
 */
#include "Player/MpvLibrary.h"

#include "Foundation/AppLog.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <dlfcn.h>

#include <string>
#include <thread>

namespace {

// The library's file name by its major client API version (libmpv.so.2 for 2.x).
std::string libraryName()
{
    // The major version sits above the low 16 bits: 2.3 is 0x20003, and shifting right by 16
    // leaves 2. Naming the major version keeps the opened library in step with the headers
    // compiled against.
    return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

// Every libmpv function this program calls, as the headers declare it.
#define KADREL_MPV_FUNCTIONS(X)                                                                                        \
    X(mpv_create)                                                                                                      \
    X(mpv_initialize)                                                                                                  \
    X(mpv_terminate_destroy)                                                                                           \
    X(mpv_set_option_string)                                                                                           \
    X(mpv_set_property_string)                                                                                         \
    X(mpv_set_property_async)                                                                                          \
    X(mpv_get_property)                                                                                                \
    X(mpv_get_property_string)                                                                                         \
    X(mpv_observe_property)                                                                                            \
    X(mpv_command)                                                                                                     \
    X(mpv_command_async)                                                                                               \
    X(mpv_command_ret)                                                                                                 \
    X(mpv_wait_event)                                                                                                  \
    X(mpv_set_wakeup_callback)                                                                                         \
    X(mpv_free)                                                                                                        \
    X(mpv_free_node_contents)                                                                                          \
    X(mpv_error_string)                                                                                                \
    X(mpv_render_context_create)                                                                                       \
    X(mpv_render_context_free)                                                                                         \
    X(mpv_render_context_render)                                                                                       \
    X(mpv_render_context_set_update_callback)                                                                          \
    X(mpv_render_context_update)                                                                                       \
    X(mpv_render_context_report_swap)                                                                                  \
    X(mpv_hook_add)                                                                                                    \
    X(mpv_hook_continue)                                                                                               \
    X(mpv_create_client)                                                                                               \
    X(mpv_destroy)                                                                                                     \
    X(mpv_wakeup)                                                                                                      \
    X(mpv_get_property_async)

// One pointer per listed function, named like the function itself. A new forwarder needs its name
// in the list above, or the member it calls doesn't exist; a name listed without a forwarder
// leaves its callers with nothing to link to.
struct Library {
// The leading :: picks the header's declaration rather than the member being declared, so each
// pointer has exactly the type the headers give.
#define KADREL_MPV_MEMBER(name) decltype(&::name) name = nullptr;
    KADREL_MPV_FUNCTIONS(KADREL_MPV_MEMBER)
#undef KADREL_MPV_MEMBER
    bool usable = false;

    Library()
    {
        const std::string name = libraryName();
        // RTLD_LOCAL keeps the library's mpv_* names out of the global scope, where this program
        // has functions of the same names; the real ones are reached through the handle. RTLD_LAZY
        // puts off binding functions until they are first called, which shortens the load.
        void *handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            // Read at once, since a later dl* call replaces the message; it may be null, hence the
            // fallback text.
            const char *error = dlerror();
            qCCritical(AppLog::video).noquote()
                << QStringLiteral("%1 could not be opened: %2")
                       .arg(QString::fromStdString(name), QString::fromUtf8(error ? error : "unknown error"));
            return;
        }
        bool complete = true;
// Inside the constructor fn means the member, while #fn gives dlsym() the name as text. The cast
// restores the type that dlsym() loses. A missing function clears the flag but doesn't stop the
// run, so the log names all that are missing.
#define KADREL_MPV_RESOLVE(fn)                                                                                         \
    fn = reinterpret_cast<decltype(fn)>(dlsym(handle, #fn));                                                           \
    if (!fn) {                                                                                                         \
        qCCritical(AppLog::video).noquote() << QStringLiteral("%1 lacks %2").arg(QString::fromStdString(name), QLatin1String(#fn)); \
        complete = false;                                                                                              \
    }
        KADREL_MPV_FUNCTIONS(KADREL_MPV_RESOLVE)
#undef KADREL_MPV_RESOLVE
        // A library without one of them is not used at all: a player half
        // working is worse than one that says it could not start. The handle
        // stays open either way; unloading libmpv is not supported.
        usable = complete;
    }
};

// C++ runs the constructor of a local static once, on the first call, and makes other threads wait
// until it is done. That is the only locking here; afterwards the object is const and is just
// read.
const Library &library()
{
    static const Library loaded;
    return loaded;
}

} // namespace

namespace MpvLibrary {

bool ensureLoaded()
{
    return library().usable;
}

// The thread is detached because nobody needs to join it: whoever needs the result waits inside
// library(). If another caller came first, the thread finds the object built and ends.
void loadInBackground()
{
    std::thread([] { ensureLoaded(); }).detach();
}

} // namespace MpvLibrary

// The forwarding definitions. Without a usable library, creating a player
// fails and everything else answers as for a handle that never initialised.
extern "C" {

// Null is the one sign of failure a caller gets here; MpvPlayerBackend then keeps a null handle
// and reports its items as failed.
mpv_handle *mpv_create(void)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_create() : nullptr;
}

int mpv_initialize(mpv_handle *ctx)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_initialize(ctx) : MPV_ERROR_UNINITIALIZED;
}

// Does nothing without the library, as mpv_create() handed out no handle to end.
void mpv_terminate_destroy(mpv_handle *ctx)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_terminate_destroy(ctx);
}

int mpv_set_option_string(mpv_handle *ctx, const char *name, const char *data)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_set_option_string(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

int mpv_set_property_string(mpv_handle *ctx, const char *name, const char *data)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_set_property_string(ctx, name, data) : MPV_ERROR_UNINITIALIZED;
}

// A negative result means the request wasn't queued, so no reply event follows.
int mpv_set_property_async(mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format, void *data)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_set_property_async(ctx, reply_userdata, name, format, data)
                                      : MPV_ERROR_UNINITIALIZED;
}

// On failure `data` isn't written, so callers set a default first or check the result, as
// stillSeeking() does with its preset 1.
int mpv_get_property(mpv_handle *ctx, const char *name, mpv_format format, void *data)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_get_property(ctx, name, format, data)
                                      : MPV_ERROR_UNINITIALIZED;
}

// Null stands for "no value" and needs no mpv_free().
char *mpv_get_property_string(mpv_handle *ctx, const char *name)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_get_property_string(ctx, name) : nullptr;
}

// After an error no change events come for this property.
int mpv_observe_property(mpv_handle *mpv, uint64_t reply_userdata, const char *name, mpv_format format)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_observe_property(mpv, reply_userdata, name, format)
                                      : MPV_ERROR_UNINITIALIZED;
}

int mpv_command(mpv_handle *ctx, const char **args)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_command(ctx, args) : MPV_ERROR_UNINITIALIZED;
}

// A caller waiting for the reply must handle a negative result itself: issueSeek() completes its
// seek as unfinished then.
int mpv_command_async(mpv_handle *ctx, uint64_t reply_userdata, const char **args)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_command_async(ctx, reply_userdata, args)
                                      : MPV_ERROR_UNINITIALIZED;
}

// `result` stays unwritten on this error; loadFile() returns before reading or freeing it.
int mpv_command_ret(mpv_handle *ctx, const char **args, mpv_node *result)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_command_ret(ctx, args, result) : MPV_ERROR_UNINITIALIZED;
}

mpv_event *mpv_wait_event(mpv_handle *ctx, double timeout)
{
    // Without the library there is no handle to wait on; a shutdown event
    // ends any loop reading events.
    static mpv_event shutdown{MPV_EVENT_SHUTDOWN, 0, 0, nullptr};
    // The fallback event is static because the caller receives a pointer that must outlive this
    // call.
    return MpvLibrary::ensureLoaded() ? library().mpv_wait_event(ctx, timeout) : &shutdown;
}

// Without the library the callback is dropped and never called.
void mpv_set_wakeup_callback(mpv_handle *ctx, void (*cb)(void *d), void *d)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_set_wakeup_callback(ctx, cb, d);
}

// Nothing to release without the library, as no libmpv call has allocated anything.
void mpv_free(void *data)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_free(data);
}

void mpv_free_node_contents(mpv_node *node)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_free_node_contents(node);
}

// Works even when loading failed, so error paths can always build a message. The fallback is a
// literal, whatever the error number.
const char *mpv_error_string(int error)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_error_string(error) : "libmpv is not available";
}

// `res` isn't set on this error, so the result must be checked before the context is used.
int mpv_render_context_create(mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_render_context_create(res, mpv, params)
                                      : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_free(mpv_render_context *ctx)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_render_context_free(ctx);
}

int mpv_render_context_render(mpv_render_context *ctx, mpv_render_param *params)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_render_context_render(ctx, params) : MPV_ERROR_UNINITIALIZED;
}

void mpv_render_context_set_update_callback(mpv_render_context *ctx, mpv_render_update_fn callback, void *callback_ctx)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_render_context_set_update_callback(ctx, callback, callback_ctx);
}

// The result is a set of flags; 0 means there is no new frame to draw.
uint64_t mpv_render_context_update(mpv_render_context *ctx)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_render_context_update(ctx) : 0;
}

void mpv_render_context_report_swap(mpv_render_context *ctx)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_render_context_report_swap(ctx);
}

// An error here means the hook isn't registered and will never be reported.
int mpv_hook_add(mpv_handle *ctx, uint64_t reply_userdata, const char *name, int priority)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_hook_add(ctx, reply_userdata, name, priority)
                                      : MPV_ERROR_UNINITIALIZED;
}

int mpv_hook_continue(mpv_handle *ctx, uint64_t id)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_hook_continue(ctx, id) : MPV_ERROR_UNINITIALIZED;
}

// Fails with null like mpv_create(), so both need the same check.
mpv_handle *mpv_create_client(mpv_handle *ctx, const char *name)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_create_client(ctx, name) : nullptr;
}

void mpv_destroy(mpv_handle *ctx)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_destroy(ctx);
}

void mpv_wakeup(mpv_handle *ctx)
{
    if (MpvLibrary::ensureLoaded())
        library().mpv_wakeup(ctx);
}

// On a negative result no reply comes; onTimeTick() then reports the position it already has.
int mpv_get_property_async(mpv_handle *ctx, uint64_t reply_userdata, const char *name, mpv_format format)
{
    return MpvLibrary::ensureLoaded() ? library().mpv_get_property_async(ctx, reply_userdata, name, format)
                                      : MPV_ERROR_UNINITIALIZED;
}

} // extern "C"
