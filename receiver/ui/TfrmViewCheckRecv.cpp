/*
 * Shows one row of the CheckRecv table at a time, with a button bar to move through the rows, post
 * or cancel. The window owns a TableCursor and a CurrentRowModel built over that cursor. A
 * QDataWidgetMapper binds one line edit to each text column. The two picture columns are drawn
 * into labels from the cursor's field bytes whenever the cursor reports a change to the whole row.
 * The cursor is opened during construction and reopened each time the window is shown.
 */
#include "TfrmViewCheckRecv.h"

#include "Command.h"
#include "store/CurrentRowModel.h"
#include "store/TableCursor.h"

#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// m_model is built from *m_cursor, so m_cursor must stay declared before m_model; members are
// initialised in their order of declaration.
TfrmViewCheckRecv::TfrmViewCheckRecv(Database& db, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_cursor(std::make_unique<TableCursor>(db, QStringLiteral("CheckRecv.DB"))),
      m_model(std::make_unique<CurrentRowModel>(*m_cursor)) {
    setObjectName(QStringLiteral("frmViewCheckRecv"));
    setWindowTitle(QStringLiteral("CheckRecv Database"));
    resize(520, 600);

    auto* navigator = new QHBoxLayout;
    // Each button name is paired with the cursor operation it runs, so the buttons are created in
    // one loop.
    const std::pair<const char*, void (TableCursor::*)()> moves[] = {
        {"First", &TableCursor::first}, {"Prior", &TableCursor::prior},
        {"Next", &TableCursor::next},   {"Last", &TableCursor::last},
        {"Post", &TableCursor::post},   {"Cancel", &TableCursor::cancel}};
    for (const auto& [name, move] : moves) {
        auto* b = new QPushButton(QLatin1String(name));
        b->setObjectName(QStringLiteral("nav") + QLatin1String(name));
        navigator->addWidget(b);
        // The member pointer is captured by value for each button. Each click runs through
        // runCommand, so a cursor failure shows an error box and does not escape the event loop.
        connect(b, &QPushButton::clicked, this,
                [this, step = move] { runCommand(this, [this, step] { ((*m_cursor).*step)(); }); });
    }

    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(m_model.get());
    auto* fields = new QWidget;
    auto* form = new QFormLayout(fields);
    for (const QString& name : m_cursor->schema().fieldNames()) {
        // The signature columns get no widget at all.
        if (name == QLatin1String("SignatureGraphic") || name == QLatin1String("SignatureBlob"))
            continue;
        // Picture columns get a label without a mapper binding; showPictures fills them, and it
        // finds each column again through the label's object name.
        if (name == QLatin1String("FrontPicture") || name == QLatin1String("ReversePicture")) {
            auto* picture = new QLabel;
            picture->setObjectName(name);
            (name == QLatin1String("FrontPicture") ? m_front : m_reverse) = picture;
            form->addRow(name, picture);
            continue;
        }
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        form->addRow(name, edit);
        // The mapper writes the current row's value for this column into the edit.
        m_mapper->addMapping(edit, m_model->column(name));
    }
    auto* scroll = new QScrollArea;
    scroll->setWidget(fields);
    scroll->setWidgetResizable(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(scroll);

    connect(m_cursor.get(), &TableCursor::dataChanged, this, [this](const QString& field) {
        // Only a signal with an empty field name redraws the pictures; a change to one named field
        // leaves them as they are.
        if (field.isEmpty())
            showPictures();
    });
    m_cursor->open();
    m_mapper->toFirst();
}

TfrmViewCheckRecv::~TfrmViewCheckRecv() = default;

void TfrmViewCheckRecv::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    runCommand(this, [this] {
        // Closing and reopening the cursor makes it read the table again, then the view returns to
        // the first row.
        m_cursor->close();
        m_cursor->open();
        m_mapper->toFirst();
    });
}

void TfrmViewCheckRecv::showPictures() {
    for (QLabel* label : {m_front, m_reverse}) {
        const QImage image =
            QImage::fromData(m_cursor->fieldValue(label->objectName()).toByteArray());
        label->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    }
}
