#pragma once

#include "widget/owntilesmode.h"

// The full-video mode's page base (mode 2); the page itself (FullModelWidget) builds and places the
// tiles.
class FullModel : public OwnTilesMode
{
    Q_OBJECT
public:
    explicit FullModel(QWidget* parent = nullptr)
        : OwnTilesMode(parent)
    {
        modeType = FullMode;
    }
};
