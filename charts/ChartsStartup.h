#pragma once
// Start-up of the chart library: call once, after the output libraries' start-ups.

namespace dozo {

void StartupCharts();

}  // namespace dozo
