#pragma once
// The desktop's shell behind the shell service (Shell(), RtlServices.h): documents and URLs open
// with the desktop's program for them, programs start with an argument vector and no shell.
namespace dozo {

// Makes Shell() use the desktop. Main thread.
void InstallDesktopShell();

}  // namespace dozo
