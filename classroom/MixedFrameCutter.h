#pragma once
// The GUI side of the raw-frame hand-off: cuts a mixed frame into the
// teacher's picture (left 1280 x 720) and camera (top right 320 x 180).

#include <QImage>
#include <memory>

class MixedFrameCutter
{
public:
    static constexpr int kTeachWidth = 1280;
    static constexpr int kTeachHeight = 720;
    static constexpr int kCameraWidth = 320;
    static constexpr int kCameraHeight = 180;

    // Takes the oldest listed frame, cuts it and recycles it; false when the list was empty.
    bool takeAndCut();
    static void cut(const unsigned char* frame, int height, int stride, unsigned char* teach, unsigned char* camera);

    // Images over the cut pictures, ready to paint; valid until the next cut.
    QImage teachImage() const;
    QImage cameraImage() const;

private:
    std::unique_ptr<unsigned char[]> m_pTeachImageBuf;
    std::unique_ptr<unsigned char[]> m_pCameraImageBuf;
};
