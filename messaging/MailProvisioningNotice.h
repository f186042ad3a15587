#pragma once
#include "messaging/MailProvisioning.h"

#include <QChar>

// Tells the company mail server (CompanyMailServer) about the mail-settings
// row of a person as it stands: the provisioning line of kind 'A' or 'U'
// (MailProvisioning.h) over a POP3 session to that host, on the logged-on
// user's own POP3 port and account. Does nothing when the company has no
// mail server. When the line cannot be built (a value that cannot be sent),
// the server cannot be reached or refuses the log-on or the line, the cause
// is logged and the warning "Failed to update the user list on the Mail
// Server ..." is shown; the caller goes on with its own save either way.
// True when nothing had to be sent or the server accepted the line.
bool SendProvisioningLine(QChar kind, int resourceNumber, const MailProvisioning::MailUserValues &values);
// The same for the current row of a mail-settings dataset.
bool SendProvisioningLine(QChar kind, int resourceNumber, const engine::Dataset &mailUsers);

// The warning's text.
extern const char *const ProvisioningFailedText;
