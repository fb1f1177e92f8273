/*
 * A modal dialog for editing and running the macro text held by a ScriptingSystem. The text sits
 * in a plain-text editor with a line-number margin and Lua colouring, above a read-only output
 * pane. Run and Save first copy the editor's text into the system, then call its Execute or Save.
 * Run shows what the macro printed, plus its error, in the lower pane, and both report in the
 * status label.
 */
#include "host/scripting/qt/script_editor.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

#include "host/scripting/scripting_system.h"

namespace lamiere::host {

namespace {

/// Lua keywords, strings, numbers and comments (line and block).
class LuaHighlighter final : public QSyntaxHighlighter {
public:
    // Formats are built once per highlighter; highlightBlock only applies them.
    explicit LuaHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {
        keyword_.setForeground(QColor("#1f4e99"));
        keyword_.setFontWeight(QFont::Bold);
        string_.setForeground(QColor("#a31515"));
        number_.setForeground(QColor("#098658"));
        comment_.setForeground(QColor("#6a737d"));
        comment_.setFontItalic(true);
        object_.setForeground(QColor("#7a3e9d"));
    }

protected:
    // Later paints overwrite earlier ones: a keyword inside a string ends up as string, and
    // comments, painted last, cover everything after their '--'.
    void highlightBlock(const QString& text) override {
        static const QRegularExpression keywords(
            "\\b(and|break|do|else|elseif|end|false|for|function|goto|if|in|local|nil|not|or|repeat|return|then|"
            "true|until|while)\\b");
        static const QRegularExpression numbers("\\b[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?\\b");
        // Double- or single-quoted text with backslash escapes, closed on the same line.
        static const QRegularExpression strings("\"(\\\\.|[^\"\\\\])*\"|'(\\\\.|[^'\\\\])*'");
        static const QRegularExpression objects("\\bPShell\\b");
        // Applies one format to every match in the line.
        auto paint = [&](const QRegularExpression& re, const QTextCharFormat& f) {
            for (auto it = re.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), f);
            }
        };
        paint(numbers, number_);
        paint(keywords, keyword_);
        paint(objects, object_);
        paint(strings, string_);
        // Comments last: "--" to the end of the line, "--[[ ... ]]" across lines (block state 1).
        const int length = static_cast<int>(text.size());
        // Block state 1 means the line ends inside an unclosed --[[ comment, 0 that it does not.
        setCurrentBlockState(0);
        int from = 0;
        // Continuing a block comment: colour up to and including the first ']]', or the whole line
        // if there is none.
        if (previousBlockState() == 1) {
            const int close = static_cast<int>(text.indexOf("]]"));
            if (close < 0) {
                setFormat(0, length, comment_);
                setCurrentBlockState(1);
                return;
            }
            setFormat(0, close + 2, comment_);
            from = close + 2;
        }
        // Each '--' starts a line comment unless it is '--[['; a block closed on the same line is
        // skipped and the scan goes on. Example: in 'a --[[ x ]] b -- c', '--[[ x ]]' and '-- c'
        // are coloured, b is not.
        for (int c; (c = static_cast<int>(text.indexOf("--", from))) >= 0;) {
            if (text.mid(c, 4) != "--[[") {
                setFormat(c, length - c, comment_);
                return;
            }
            const int close = static_cast<int>(text.indexOf("]]", c + 4));
            if (close < 0) {
                setFormat(c, length - c, comment_);
                setCurrentBlockState(1);
                return;
            }
            setFormat(c, close + 2 - c, comment_);
            from = close + 2;
        }
    }

private:
    QTextCharFormat keyword_, string_, number_, comment_, object_;
};

/// A plain text editor with the line numbers in a margin.
class CodeEdit final : public QPlainTextEdit {
public:
    // The margin is a child widget painted by paintMargin; the viewport margin keeps the text
    // clear of it.
    CodeEdit() {
        margin_ = new Margin(this);
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateMargin(); });
        // After a scroll the margin moves by dy; otherwise only the changed strip is repainted.
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
            if (dy) margin_->scroll(0, dy);
            else margin_->update(0, r.y(), margin_->width(), r.height());
        });
        updateMargin();
    }

protected:
    // The margin follows the contents rectangle, at its left and at full height.
    void resizeEvent(QResizeEvent* e) override {
        QPlainTextEdit::resizeEvent(e);
        const QRect cr = contentsRect();
        margin_->setGeometry(QRect(cr.left(), cr.top(), marginWidth(), cr.height()));
    }

private:
    class Margin final : public QWidget {
    public:
        explicit Margin(CodeEdit* edit) : QWidget(edit), edit_(edit) { setObjectName("LineNumbers"); }

    protected:
        void paintEvent(QPaintEvent* e) override { edit_->paintMargin(e->rect()); }

    private:
        CodeEdit* edit_;
    };

    // 12 pixels plus room for at least two digits: 150 lines need three digit widths, 5 lines
    // still two.
    int marginWidth() const {
        const int digits = static_cast<int>(QString::number(std::max(1, blockCount())).size());
        return 12 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits);
    }
    void updateMargin() { setViewportMargins(marginWidth(), 0, 0, 0); }
    // Walks from the first visible block until the blocks pass the bottom of the area to repaint;
    // numbers are one-based and right-aligned 6 pixels from the margin's edge.
    void paintMargin(const QRect& rect) {
        QPainter p(margin_);
        p.fillRect(rect, QColor("#f0f0f0"));
        p.setPen(QColor("#8a8a8a"));
        QTextBlock block = firstVisibleBlock();
        int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
        while (block.isValid() && top <= rect.bottom()) {
            const int height = qRound(blockBoundingRect(block).height());
            if (block.isVisible() && top + height >= rect.top())
                p.drawText(0, top, margin_->width() - 6, fontMetrics().height(), Qt::AlignRight,
                           QString::number(block.blockNumber() + 1));
            block = block.next();
            top += height;
        }
    }
    Margin* margin_;
};

}  // namespace

ScriptEditor::ScriptEditor(ScriptingSystem& system, QWidget* parent) : QDialog(parent), system_(system) {
    setObjectName("ScriptEditor");
    // The title shows only the file name from the system's path.
    setWindowTitle("Macro – " + QFileInfo(QString::fromStdString(system.Path())).fileName());
    resize(820, 600);
    auto* v = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical);
    auto* code = new CodeEdit;
    text_ = code;
    text_->setObjectName("MacroText");
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setPlainText(QString::fromStdString(system.Text()));
    // The highlighter takes the document as its parent, so it lives as long as the editor's text.
    new LuaHighlighter(text_->document());
    output_ = new QPlainTextEdit;
    output_->setObjectName("Output");
    output_->setReadOnly(true);
    output_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    output_->setPlaceholderText("What the macro prints, and its errors with their line, show here.");
    split->addWidget(text_);
    split->addWidget(output_);
    // Extra height goes to the macro and the output in the ratio 3 to 1.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    v->addWidget(split, 1);

    auto* h = new QHBoxLayout;
    status_ = new QLabel(QString("Time-out %1 s · the exchanger is PShell").arg(system.TimeOutTime()));
    status_->setObjectName("Status");
    h->addWidget(status_, 1);
    auto* runButton = new QPushButton("Run");
    runButton->setObjectName("Run");
    // F5 runs and the platform's Save key saves; Close accepts the dialog without saving.
    runButton->setShortcut(QKeySequence(Qt::Key_F5));
    connect(runButton, &QPushButton::clicked, this, [this] { run(); });
    auto* saveButton = new QPushButton("Save");
    saveButton->setObjectName("Save");
    saveButton->setShortcut(QKeySequence::Save);
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    auto* close = new QPushButton("Close");
    close->setObjectName("Close");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    h->addWidget(runButton);
    h->addWidget(saveButton);
    h->addWidget(close);
    v->addLayout(h);
}

bool ScriptEditor::run() {
    // The text as edited, saved or not, is what Execute runs.
    system_.setText(text_->toPlainText().toStdString());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The error shows below the macro, not in a message box over it.
    system_.setShowErrors(false);
    const bool ok = system_.Execute();
    // Error boxes are turned back on right away, so other runs through the system still show them.
    system_.setShowErrors(true);
    QApplication::restoreOverrideCursor();
    QString shown = QString::fromStdString(system_.Output());
    // The error goes on its own line, with a newline added only when the output is non-empty and
    // does not already end with one.
    if (!ok) shown += (shown.isEmpty() || shown.endsWith('\n') ? "" : "\n") + QString("Error: ") + QString::fromStdString(system_.LastError());
    output_->setPlainText(shown);
    status_->setText(ok ? "Ran to its end." : "Stopped: see the error below the macro.");
    return ok;
}

bool ScriptEditor::save() {
    // The text is copied in before Save, so unsaved edits are the ones written.
    system_.setText(text_->toPlainText().toStdString());
    const bool ok = system_.Save();
    status_->setText(ok ? "Saved to " + QString::fromStdString(system_.Path())
                        : QString::fromStdString(system_.LastError()));
    return ok;
}

void show_script_editor(ScriptingSystem& system, int /*mode*/) {
    // Modal whatever the mode: the caller removes the objects it handed the macro when this returns.
    ScriptEditor editor(system, QApplication::activeWindow());
    editor.exec();
}

}  // namespace lamiere::host
