#pragma once

#include <functional>

class QWidget;

// Shows the busy cursor for as long as it lives (a fetch or a send blocking the window).
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Runs one window command. A failure never crosses the event loop: its text goes to the
// program's default error box and the program keeps running. Returns false when it failed.
// A server certificate that was refused is shown, with the offer to trust it for that server.
bool runCommand(QWidget* parent, const std::function<void()>& command);

class CertificateError;
// Shows the refused certificate and, when the user agrees, pins it for its server in the
// settings. True when it was trusted.
bool offerCertificateTrust(QWidget* parent, const CertificateError& refusal);
