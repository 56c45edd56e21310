#pragma once

// The size of the video area in the main window: the picture, turned by the
// user's rotation, fitted into the content area. A portrait picture takes the
// full height beside the side panel; a landscape one the primary column of the
// landscape layout (or the whole width, where the side panel stands under it),
// capped in height so the timeline keeps its room.
class VideoContainerLayout
{
public:
    struct Container {
        bool portrait = false;
        double width = 0;
        double height = 0;
    };

    // Width of the landscape layout's primary column: (contentWidth − 10) × 0.65, or 0.
    static double landscapePrimaryWidth(double contentWidth);
    // `pictureWidth` × `pictureHeight`: the picture as the file shows it (its
    // own rotation applied); `userRotation` in degrees. No area without a
    // picture size. `landscapeFullWidth`: a landscape picture may take the
    // whole content width (nothing stands beside it).
    static Container fit(double contentWidth, double contentHeight, double pictureWidth, double pictureHeight,
                         int userRotation, bool landscapeFullWidth = false);

private:
    static Container fitLandscape(double contentWidth, double contentHeight, double aspectRatio,
                                  bool fullWidth);
};
