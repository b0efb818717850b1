/* A console reporter that also keeps each run, so that a bench can print
 * its figures beside their targets once every case has run. */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class RunKeeper : public benchmark::ConsoleReporter
{
public:
	explicit RunKeeper (OutputOptions o)
		: ConsoleReporter (o)
	{
	}
	void ReportRuns (std::vector<Run> const& runs) override
	{
		for (Run const& r : runs) {
			_runs[r.benchmark_name ()] = r;
		}
		ConsoleReporter::ReportRuns (runs);
	}
	/* the first run whose name starts so */
	Run const* find (std::string const& prefix) const
	{
		for (auto const& r : _runs) {
			if (r.first.compare (0, prefix.size (), prefix) == 0) {
				return &r.second;
			}
		}
		return nullptr;
	}

private:
	std::map<std::string, Run> _runs;
};
