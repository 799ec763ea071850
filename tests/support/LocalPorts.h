#pragma once
// Ports on 127.0.0.1 for tests that need a peer which refuses, or one which never answers.

// A port on 127.0.0.1 that nothing listens on: bound, then released.
int ClosedPort();
