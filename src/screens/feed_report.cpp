#include "screens/feed_report.h"

#include "widgets/common.h"

QCoro::Task<void> ReportForm::open(QWidget* context, AppController&, std::string, std::string)
{
    return nativeUnavailable(context);
}
