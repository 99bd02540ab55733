#pragma once

#include "hostlink.h"

// The device's TCP command connection to one client.
class TcpLink : public HostLink {
public:
    TcpLink(int fd, Faults& faults, bool crlf, bool verbose);
    ~TcpLink() override;
    int Fd() const { return fd_; }

protected:
    void WriteRaw(const std::string& bytes) override;
    void DoClose() override;
    bool CountsForDrop() const override { return true; }

private:
    int fd_;
};
