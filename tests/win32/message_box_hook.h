// Test runs on Windows never wait for a user: the message boxes of a module
// (a test program, or the library a host test loaded) are written to
// standard error instead, as one record "[<title>] <text>" and a newline,
// the form the POSIX backend gives them, and count as confirmed.
#ifndef MALVIREX_TESTS_WIN32_MESSAGE_BOX_HOOK_H_
#define MALVIREX_TESTS_WIN32_MESSAGE_BOX_HOOK_H_

namespace malvirex_test {

// Points the module's import of USER32!MessageBoxA at the recorder; false
// when the module does not import it. Null is the program itself.
bool RecordMessageBoxesOnStderr(void* module);

}  // namespace malvirex_test

#endif  // MALVIREX_TESTS_WIN32_MESSAGE_BOX_HOOK_H_
