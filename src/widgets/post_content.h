#pragma once
// What a post says, drawn by its kind and design. For now the post's "body" as plain text.

#include <QWidget>

#include "core/post_record.h"

class AppController;
class QLabel;

class PostContent : public QWidget
{
    Q_OBJECT

public:
    PostContent(AppController& controller, PostMap post, QWidget* parent = nullptr);

private:
    QLabel* m_body;
};
