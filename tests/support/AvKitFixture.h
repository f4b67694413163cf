#pragma once
// Shared by the tests that need the application object and an AV engine.

#include <QStringList>
#include <QtTest>

#include "TestMain.h"
#include "TestSupport.h"
#include "kezApp.h"

class LiveFrameView;

namespace AvKitFixture {

// Creates the process's engine (dummy identity) and hands it the app's event handler.
ZEGO::EXPRESS::IZegoExpressEngine* startEngine();
void stopEngine();
// Sets the lesson identifiers the handlers filter by.
void setLesson(const QString& roomId);
// Runs everything the kit has posted to the GUI thread so far.
void drainEvents();
// Joins the room with the teacher's "_0" stream on the air and plays the
// mixed stream, as a live window does: its frames and SEI then come through.
void playMixedStream(const QString& roomId);
void leaveRoom(const QString& roomId);
// A pixel of the frame a live picture area shows; invalid before its first frame.
QColor pixelOf(const LiveFrameView* view, int x, int y);


} // namespace AvKitFixture
