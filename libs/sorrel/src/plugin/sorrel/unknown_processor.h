/* UnknownProcessor: stands in for a plug-in of a route's state that this
 * system does not have. It passes the signal through, cannot be made
 * active, and saves the node it was made from unchanged, so that the
 * plug-in and its settings come back where it is installed. */
#pragma once

#include <memory>

#include "sorrel/processor.h"

namespace SORREL {

class SessionContext;

class UnknownProcessor : public Processor
{
public:
	UnknownProcessor (SessionContext&, XMLNode const&);
	~UnknownProcessor () override;

	void run (BufferSet&, samplepos_t, pframes_t) noexcept override {}

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	std::unique_ptr<XMLNode> _state;
};

} // namespace SORREL
