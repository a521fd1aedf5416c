#pragma once
// The six connection diagrams shown beside an HDCP test: how the
// instrument, the device under test and the devices downstream of it are
// cabled for that test. Drawn once at start-up, 192 by 200 pixels each.
#include <QPixmap>
#include <vector>

constexpr int kConnectionPictureWidth = 192;
constexpr int kConnectionPictureHeight = 200;

const std::vector<QPixmap> &ConnectionPictures();
