#pragma once
// A socket on 127.0.0.1 that listens but never accepts or answers: a client's connect succeeds
// and its request then waits for a reply that does not come. The socket closes with the object.

class SilentListener {
  public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // The port it listens on; 0 when the socket could not be set up.
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};
