CREATE UNIQUE DESC INDEX ix ON 'x.dat' (a, b)
