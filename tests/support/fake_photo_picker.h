#pragma once
// A photo picker for tests: it answers each pick from a queue (a file, a cancel or a failure with
// a platform code) and records every request. An empty queue answers as a cancel.
//
//     FakePhotoPicker picker;
//     picker.pickFile(path);
//     picker.refuse("photo_access_denied");
//     const auto chosen = settle(choosePhoto(picker));

#include "core/photo_picker.h"

#include <deque>
#include <string>
#include <variant>
#include <vector>

class FakePhotoPicker final : public PhotoPicker
{
public:
    QCoro::Task<std::optional<QString>> pickImage(PhotoPickRequest request) override;

    void pickFile(const QString& path);
    void cancel();
    void refuse(const std::string& code);

    const std::vector<PhotoPickRequest>& requests() const { return m_requests; }

private:
    struct Cancel
    { };
    struct Refusal
    {
        std::string code;
    };
    using Outcome = std::variant<QString, Cancel, Refusal>;

    std::deque<Outcome> m_outcomes;
    std::vector<PhotoPickRequest> m_requests;
};
