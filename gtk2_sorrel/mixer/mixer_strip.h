/* MixerStrip: the channel strip of one route in the mixer.
 *
 * So far only its slate service: a section's readout is shown on the
 * strip's slate for one to two seconds, then the route's name comes back.
 * The rest of the strip (its canvases, buttons and menus) comes with the
 * mixer window. GUI thread only. */
#pragma once

#include <ctime>
#include <string>

#include <boost/shared_ptr.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "sorrel/route.h"

class MartenSlate;

class MixerStrip : public sigc::trackable
{
  public:
	MixerStrip ();
	virtual ~MixerStrip ();

	void                                         set_route (boost::shared_ptr<SORREL::Route> r);
	virtual boost::shared_ptr<SORREL::Stripable> stripable () const { return _route; }

	/* the slate that shows the strip's name and readouts */
	void set_slate (MartenSlate* s);

	void set_slate_text (std::string text);
	/* every 100 ms: the name again once a readout has stood a second */
	void slate_reset ();

	bool showing_temporary_text () const { return _temporary; }

  private:
	void display_slate_text (std::string const&);

	boost::shared_ptr<SORREL::Route> _route;
	MartenSlate*                     _slate = nullptr;
	time_t                           _slate_time = 0;
	bool                             _temporary = false;
	sigc::connection                 _reset_connection;
};
