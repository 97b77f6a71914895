INSERT INTO t (a, b) VALUES (1, 'x') INSERT INTO 'c:\data\u.dat' (c, d) (NULL, 2 + 3)
