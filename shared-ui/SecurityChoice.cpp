#include "SecurityChoice.h"

#include "core/Error.h"
#include "mail/MailSecurity.h"

#include <QComboBox>

namespace SecurityChoice {
void showStored(QComboBox* box, const QString& stored) {
    int index = -1;
    try {
        index = box->findData(MailSecurityText::toText(MailSecurityText::parse(stored)));
    } catch (const Error&) {
        // Not a mode: the first choice, as for a mode the box does not list.
    }
    box->setCurrentIndex(index < 0 ? 0 : index);
}
} // namespace SecurityChoice
