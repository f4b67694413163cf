#pragma once

#include <QImage>
#include <QLabel>

// One picture area of the live window (the teacher's picture, the camera).
// Until the first frame it is a plain label showing its placeholder picture
// scaled to its size; from then on it paints the latest frame into its
// rectangle itself, smoothly scaled, without making a pixmap of each frame.
class LiveFrameView : public QLabel
{
    Q_OBJECT
public:
    explicit LiveFrameView(QWidget* parent = nullptr);

    // Shows `picture` from the next paint on. The image is not copied: its
    // pixels must stay valid until the next showFrame() or clearFrame().
    void showFrame(const QImage& picture);
    // Back to the placeholder; drops the reference to the last frame's pixels.
    void clearFrame();
    // The frame being shown; null while the placeholder shows.
    QImage frame() const { return m_frame; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_frame;
};
