#include "lanes/region_view.h"

Kiln::Signal1<void, RegionView*> RegionView::RegionViewGoingAway;
