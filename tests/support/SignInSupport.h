#pragma once

#include <QJsonArray>
#include <QString>
#include <functional>

class ClassroomService;

// Shared by the sign-in tests: the application's login client against the
// local service.

// Starts the service and points both clients at it ("dev"), with the
// deployment's pid and the time-out tick stopped (tests drive it).
bool startSignInService(ClassroomService& service);

// Runs operation and waits until the login client has seen that many replies
// (10 s each at most), then lets the reply slots run.
bool waitLoginReplies(const std::function<void()>& operation, int replies);

// Forgets the captcha ticket and the authorization of the last attempt.
void resetLoginClient();

