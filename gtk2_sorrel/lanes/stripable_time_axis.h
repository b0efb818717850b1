/* StripableTimeAxisView: the lane base of anything the engine shows as a
 * strip (track, bus, VCA master): the bound stripable, redraw requests
 * that travel through the stripable's GUI-change signal to the editor's
 * lane list, and following the editor's zoom. Abstract; GUI thread only.
 */
#pragma once

#include "lanes/time_axis_view.h"

class StripableTimeAxisView : public TimeAxisView
{
public:
	StripableTimeAxisView (PublicEditor&, SORREL::Session*, SorrelCanvas::Canvas&);
	~StripableTimeAxisView () override;

	boost::shared_ptr<SORREL::Stripable> stripable () const override { return bound_stripable; }
	void set_samples_per_pixel (double) override;

	/* once per lane, when it is bound to its engine object */
	void set_stripable (boost::shared_ptr<SORREL::Stripable>);
	void reset_samples_per_pixel ();
	/* asks the editor to lay its lanes out again */
	void request_redraw ();

protected:
	boost::shared_ptr<SORREL::Stripable> bound_stripable;
	SorrelCanvas::Canvas& lane_canvas;
	/* set around batch operations: no redraw requests of their own */
	bool suppress_redraw;
};
