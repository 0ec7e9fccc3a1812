/*
 * Fills the apps slot with a function that builds its view over the model's session.
 */
#include "shell/AppsParts.h"

#include "settings/AppsView.h"
#include "shell/AppModel.h"
#include "shell/MainViewParts.h"

void installAppsParts(MainViewParts &parts)
{
    parts.appsView = [](AppModel *model, QWidget *parent) -> QWidget * { return new AppsView(model->session(), parent); };
}
