/*
 * Turns a caught exception into display text by rethrowing it and letting the first matching
 * handler choose the wording. The pointer must hold an exception, since rethrowing a null one is
 * undefined behaviour.
 */
#include "Services/Subtitle/RecognitionErrorText.h"

#include "Foundation/CancellationError.h"
#include "Models/KadrelError.h"
#include "Services/Cloud/CloudAPIError.h"
#include "Services/Recognition/RecognitionParseError.h"
#include "Services/Storage/StorageError.h"

#include <system_error>

namespace RecognitionErrorText {

QString describe(const std::exception_ptr &error)
{
    try {
        // Handlers are tried from top to bottom. std::system_error derives from std::exception, so
        // it has to stand before it, or its text would come from what().
        std::rethrow_exception(error);
    } catch (const CloudAPIError &e) {
        return e.errorDescription();
    } catch (const KadrelError &e) {
        return e.message();
    } catch (const StorageError &e) {
        return e.errorDescription();
    } catch (const RecognitionParseError &e) {
        return e.errorDescription();
    } catch (const CancellationError &) {
        return KadrelError::userCancelled().message();
    } catch (const std::system_error &e) {
        // The system's own text for its error, in the locale's encoding.
        return QString::fromLocal8Bit(e.code().message());
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Reached only through catch (...), for a thrown value no typed handler takes, such as an int.
    return QStringLiteral("unknown error");
}

} // namespace RecognitionErrorText
