#pragma once

#include <QString>

class QComboBox;

// The security choice of both mail settings windows: a combo box whose items carry the stored
// words of MailSecurityText as their data.
namespace SecurityChoice {
// Selects the stored mode. A stored text that is not a mode shows as the first choice, and the
// rest of the form is filled all the same; the stored text stays as it is until the user saves.
void showStored(QComboBox* box, const QString& stored);
} // namespace SecurityChoice
