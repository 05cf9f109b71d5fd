#pragma once
// A list that loads itself, with its loading, failed and empty states.

#include "core/json.h"
#include "widgets/state_message.h"

#include <QWidget>

#include <QCoroTask>

#include <exception>
#include <functional>

class QVBoxLayout;

// A list that loads itself once when first shown, with a progress indicator while it loads, a
// state message with a retry when the load fails, and the empty message for an empty list. The
// rows stand in a plain column; whoever holds the list scrolls it.
class RemoteList : public QWidget
{
    Q_OBJECT

public:
    // Yields a list of maps; anything else reads as an empty list.
    using Loader = std::function<QCoro::Task<Json>()>;
    using RowBuilder = std::function<QWidget*(const Json& row)>;
    // Makes the empty state; none gives the plain one.
    using EmptyMessage = std::function<StateMessage*()>;

    RemoteList(Loader loader, RowBuilder rowBuilder, EmptyMessage emptyMessage = nullptr,
        QWidget* parent = nullptr);

    // A new loader is used by the next retry; it does not reload by itself.
    void setLoader(Loader loader);
    // Rebuilds the rows of the loaded list.
    void setRowBuilder(RowBuilder rowBuilder);
    // Loads again; the indicator shows until the new result is in. An earlier load still under
    // way is forgotten.
    void reload();
    // Rebuilds the shown state in place, e.g. after a change of language.
    void render();

    bool loading() const { return m_state == State::loading; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class State { idle, loading, failed, loaded };

    QCoro::Task<void> load();

    Loader m_loader;
    RowBuilder m_rowBuilder;
    EmptyMessage m_emptyMessage;
    State m_state = State::idle;
    Json m_rows;
    std::exception_ptr m_failure;
    int m_generation = 0;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
};
