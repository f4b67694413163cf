# Sourced by build.sh and test.sh when KEZ_SANITIZE=1: where a sanitizer
# build goes (build-sanitize/, unless KEZ_BUILD_DIR says) and how its programs
# run. Any report ends the program with an error. Leak reports are kept, less
# the library-internal leaks listed in tests/sanitize/lsan.supp.
#
# Stacks are taken with the fast (frame pointer) unwinder: Qt Core, Gui and
# Widgets and most system libraries have no frame pointers, so a stack stops a
# frame or two into them, and a library named in the suppressions matches a
# leak that the library itself allocated, not one that our code allocated in
# a call from it. (The slow unwinder gives whole stacks but deadlocks Qt
# WebEngine's threads on the unwinder's lock.)
kez_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export KEZ_BUILD_DIR="${KEZ_BUILD_DIR:-$kez_root/build-sanitize}"
export ASAN_OPTIONS="print_stacktrace=1:halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:report_error_type=1"
# intercept_tls_get_addr=0: with Debian 12's glibc the runtime's own record of
# dynamic TLS blocks holds a bogus range for one of Qt WebEngine's threads, and
# the leak checker crashes on it ("Tracer caught signal 11"). Without that
# record, dynamic TLS is still reached through each thread's own TLS vector.
export LSAN_OPTIONS="suppressions=$kez_root/tests/sanitize/lsan.supp:print_suppressions=0"
# No OpenGL on the X display: the tests that show web pages there (the others
# run offscreen, without it) then leave Mesa's software driver unloaded. That
# driver keeps a few blocks when a window's context goes, which the leak
# checker cannot name once Qt's closing of the display has unloaded it.
export QT_XCB_GL_INTEGRATION=none
unset kez_root
