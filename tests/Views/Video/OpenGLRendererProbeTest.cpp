#include "Views/Video/OpenGLRendererProbe.h"

#include <gtest/gtest.h>

namespace {

// The question begun early on a worker gives the same answer as asking on the
// spot, and it is answered once: a later start changes nothing.
TEST(OpenGLRendererProbe, TheAnswerBegunEarlyIsTheOneAskedOnTheSpotAndIsKept)
{
    const std::optional<QString> onTheSpot = OpenGLRendererProbe::askNow();
    OpenGLRendererProbe::start();
    const std::optional<QString> early = OpenGLRendererProbe::renderer();
    EXPECT_EQ(early, onTheSpot);
    OpenGLRendererProbe::start();
    EXPECT_EQ(OpenGLRendererProbe::renderer(), early);
}

} // namespace
