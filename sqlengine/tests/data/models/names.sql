SELECT [Order Date], t.*, CAST(a AS CHAR(12)) AS c, TRIM(LEADING 'x' FROM b), EXTRACT(MONTH FROM d), SUBSTRING(e FROM 2 FOR 3) FROM t x, 'c:\data\orders.dat'
