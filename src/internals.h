// Internals that only tests reach: what the program keeps to one file,
// declared here so that a test can look at it. Nothing in src/ includes this.
#pragma once

extern char msg[4096];                               // msgbox.cpp: the text message() formatted last
