/* StripableTimeAxisView: the lane base of a track, bus or VCA: the engine
 * stripable it shows. GUI thread only. */
#pragma once

#include "lanes/time_axis_view.h"

class StripableTimeAxisView : public TimeAxisView
{
public:
	StripableTimeAxisView (PublicEditor&, SORREL::Session*, SorrelCanvas::Canvas&);
	~StripableTimeAxisView () override;

	/* once per lane, when it is bound to its engine object */
	void set_stripable (boost::shared_ptr<SORREL::Stripable>);
	boost::shared_ptr<SORREL::Stripable> stripable () const override { return bound_stripable; }

protected:
	boost::shared_ptr<SORREL::Stripable> bound_stripable;
};
